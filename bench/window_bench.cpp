// SPDX-License-Identifier: MIT
// The window with a 5 MiB verse in its input box: how long a click on each
// transform button takes until the result shows, against writing that same
// result into the result box alone. The click adds reading the input box,
// the text core and the comparison with what is shown; the goal is that it
// costs at most 1.3 times the write alone.
//
// Drives the real widgets on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise. Prints the medians of several runs of each, and the median
// of the ratios of each click to the write that follows it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Application.h"
#include "BoxText.h"
#include "Unit1.h"
#include "bukvoplet/utf16.h"
#include "level_argument.h"
#include "verse.h"

namespace {

constexpr std::size_t kInputBytes = 5u << 20;
constexpr int kRuns = 11;

// Lets the window finish what the last step posted (layout, painting).
void Settle() { QApplication::processEvents(); }

void ClearOutput(TForm1& form) {
  form.RichEdit2->clear();
  Settle();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  // `--level=avx2` runs the core as a processor without AVX-512 would.
  if (!bench::TakeLevelArgument(argc, argv, "window_bench")) return 2;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitialiseApplication(app);

  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) {
    std::fprintf(stderr, "window_bench: the window did not show\n");
    return 1;
  }
  std::string verse = bench::MakeVerse(kInputBytes);
  verse.resize(verse.rfind('\n') + 1);
  form.RichEdit1->setPlainText(QString::fromUtf8(verse));
  Settle();

  std::printf("Input: %.1f MiB of verse, %d lines; median of %d runs\n\n",
              double(verse.size()) / (1 << 20), form.RichEdit1->document()->blockCount() - 1,
              kRuns);
  std::printf("%-8s %-8s %12s %12s %12s %8s\n", "button", "view", "result, chars", "click, ms",
              "write, ms", "ratio");

  struct Button {
    QPushButton* button;
    const char* view;
    TextView function;
  };
  const Button buttons[] = {{form.BitBtn1, "mask", bukvoplet::MaskWordTails},
                            {form.BitBtn2, "initials", bukvoplet::ExtractInitials},
                            {form.BitBtn3, "capitals", bukvoplet::ExtractCapitalInitials}};
  std::vector<double> reads;
  std::vector<std::vector<double>> views(std::size(buttons));
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    const Button& b = buttons[i];
    std::vector<double> click, write, ratio;
    QString result;
    for (int run = 0; run < kRuns; ++run) {
      ClearOutput(form);
      QElapsedTimer timer;
      timer.start();
      b.button->click();
      Settle();
      click.push_back(timer.nsecsElapsed() / 1e6);

      result = BoxText(*form.RichEdit2->document());
      ClearOutput(form);
      timer.start();
      form.RichEdit2->setPlainText(result);
      Settle();
      write.push_back(timer.nsecsElapsed() / 1e6);
      // Each click against the write right after it, so that a slow spell
      // of the machine weighs on both sides of a ratio alike.
      ratio.push_back(click.back() / write.back());

      // The click's own steps before the write, one by one.
      timer.start();
      const QString raw = form.RichEdit1->document()->toRawText();
      reads.push_back(timer.nsecsElapsed() / 1e6);
      timer.start();
      const QString viewed = ApplyView(b.function, *form.RichEdit1->document());
      views[i].push_back(timer.nsecsElapsed() / 1e6);
      if (viewed != result) {
        std::fprintf(stderr, "window_bench: the click showed another result\n");
        return 1;
      }
    }
    const double c = Median(click), w = Median(write), r = Median(ratio);
    std::printf("%-8s %-8s %12lld %12.1f %12.1f %8.2f\n", qPrintable(b.button->objectName()),
                b.view, static_cast<long long>(result.size()), c, w, r);
  }
  std::printf(
      "\nOf a click: the view, from the input box to its result in UTF-16: mask %.1f ms, "
      "initials %.1f ms, capitals %.1f ms; of which Qt's raw text of the box %.1f ms\n",
      Median(views[0]), Median(views[1]), Median(views[2]), Median(reads));
  return 0;
}
