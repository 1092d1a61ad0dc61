/*
 * Keeps one process-wide factory, built on first use, so registering works even during static
 * initialisation.
 */
#include "platform/core/FrontEnd.h"

namespace kerb {
namespace {
FrontEndFactory& factory() {
    static FrontEndFactory f;
    return f;
}
}  // namespace

void registerWindowFrontEnd(FrontEndFactory f) { factory() = std::move(f); }
const FrontEndFactory& windowFrontEndFactory() { return factory(); }

}  // namespace kerb
