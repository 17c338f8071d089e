// SPDX-License-Identifier: MIT
#include "Languages.h"

#include <memory>
#include <mutex>
#include <string>

#include "bukvoplet/searcher.h"

namespace {

struct Models {
  std::mutex mutex;
  bool tried = false;
  std::vector<std::unique_ptr<bukvoplet::find::MappedLanguage>> loaded;
  std::string error;
};

Models& TheModels() {
  static Models models;
  return models;
}

}  // namespace

std::vector<const bukvoplet::find::Language*> FindLanguages(QString* error) {
  Models& models = TheModels();
  const std::lock_guard lock(models.mutex);
  if (!models.tried) {
    models.tried = true;
    for (const char* name : {"ru", "en"}) {
      auto model = bukvoplet::find::MappedLanguage::Load(name, models.error);
      if (!model) {
        models.loaded.clear();
        break;
      }
      models.loaded.push_back(std::move(model));
    }
  }
  std::vector<const bukvoplet::find::Language*> languages;
  for (const auto& model : models.loaded) languages.push_back(&model->language());
  if (languages.empty() && error) *error = QString::fromStdString(models.error);
  return languages;
}

bukvoplet::input::ReadOptions ReadingOptions() {
  return bukvoplet::find::ReadingFor(FindLanguages(nullptr));
}
