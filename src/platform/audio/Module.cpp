/*
 * Registers the sound source type by name with the registry passed in.
 */
#include "platform/audio/Module.h"

#include "platform/core/TypeRegistry.h"
#include "platform/audio/AudioSource.h"

namespace kerb::audio {

void registerTypes(TypeRegistry& types) {
    types.add<AudioSource>("AudioSource");
}

}  // namespace kerb::audio
