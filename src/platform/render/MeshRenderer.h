#pragma once
// Draws its object's MeshFilter mesh, lit by the scene's directional light, in one colour or
// with a picture (Textures) whose alpha says where the colour tints it.
// Switch it off with setEnabled(false). Changes to the mesh (a new Mesh::version) are uploaded
// before the next frame is drawn.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class MeshRenderer : public Component {
public:
    vec4 color{0.8f, 0.8f, 0.8f, 1.f};  // RGBA, 0..1
    /// Drawn at full colour, without light or shade (lamps, markers).
    bool unlit = false;
    /// A picture name (see Textures); empty for the plain colour.
    std::string texture;
    /// How the picture is laid on: "uv" (the mesh's coordinates times `tile`), "box" (metres
    /// along the object's own axes, one picture per `tile` metres; walls count up from the
    /// ground) or "facade" (as "box", with plain roofs).
    std::string mapping = "uv";
    vec2 tile{1.f, 1.f};
    /// 0 matte .. 1 polished (paint, glass): the strength and tightness of the sun's highlight.
    float gloss = 0.f;

    /// `mapping` as the renderer's number (0 uv, 1 box, 2 facade).
    int mappingMode() const;

    void SetColor(std::string hex);
    static void describe(TypeBuilder<MeshRenderer>& t);

    /// The static batches' record of this renderer (StaticBatches); not a setting.
    struct BatchMark {
        uint32_t owner = 0;  // which StaticBatches wrote it
        int group = -1, slot = -1;
        uint32_t generation = 0;
        uint32_t lastTransformVersion = 0;
        int stillFrames = 0;  // frames seen in the same place while out of a batch
        int leaves = 0;       // times it left a batch
    } batchMark;
};

}  // namespace kerb
