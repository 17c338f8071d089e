#define BUKVOPLET_VECTOR 0
#include "classify.inc"

namespace bukvoplet::detail::fast {
ClassifyForms ClassifyPlain() { return kForms; }
}  // namespace bukvoplet::detail::fast
