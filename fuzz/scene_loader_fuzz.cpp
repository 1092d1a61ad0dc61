// Feeds arbitrary bytes to the scene-file loader: whatever the text, it must either build or fail
// with a message, and never leave objects behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/core/Module.h"

namespace {

// A component with one field of each kind, so fuzzed scenes reach every field reader.
struct FuzzProbe : kerb::Component {
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    kerb::vec3 v{0.f};
    kerb::ObjectRef ref;
    kerb::Ref<FuzzProbe> self;
    std::vector<kerb::ObjectRef> refs;
    static void describe(kerb::TypeBuilder<FuzzProbe>& t) {
        t.field("i", &FuzzProbe::i).field("f", &FuzzProbe::f).field("b", &FuzzProbe::b).field("s", &FuzzProbe::s);
        t.field("v", &FuzzProbe::v).field("ref", &FuzzProbe::ref).field("self", &FuzzProbe::self).field("refs", &FuzzProbe::refs);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kerb::core::registerTypes(kerb::TypeRegistry::instance());
    kerb::TypeRegistry::instance().add<FuzzProbe>("FuzzProbe");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kerb::Log::setEcho(false);
    kerb::Log::clear();
    auto build = kerb::SceneBuild::fromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    if (build->run()) {
        build->commit();
    } else if (build->error().empty()) {
        std::abort();  // a failure must say why
    }
    build.reset();
    kerb::World::get().reset();
    if (kerb::World::get().objectCount() != 0) std::abort();
    return 0;
}
