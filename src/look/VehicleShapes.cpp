/*
 * Builds a vehicle's body, wheels and lamp lenses as triangle meshes from a few style numbers.
 * Profile turns a BodyStyle into width, top, waist and underside at a station t along the length;
 * halfRing makes a cross-section of these, and makeVehicleBody mirrors the sections, joins
 * neighbours and asks partOf for the picture cell of each strip. makeVehicleLamps reads the same
 * Profile, so its lenses fit a body only if both get the same style and size. Vertices are
 * collected through PartMesh, and each builder settles which way its triangles face before
 * markChanged.
 */
#include "look/VehicleShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/render/MaterialTextures.h"

namespace kerb {

namespace {

constexpr float kPi = 3.14159265358979f;

// Vertices shared within one part and split where parts meet, so each part shades smoothly
// and the edges between paint and glass stay sharp.
struct PartMesh {
    Mesh& m;
    // From (a, b, cell) to the index already handed out: a grid point on the border of two cells
    // gets one vertex for each, at the same place.
    std::map<std::tuple<int, int, int>, uint32_t> shared;
    // p counts only on the first call for a key; later calls get the earlier vertex, so a and b
    // must name the same point throughout.
    uint32_t vertex(int a, int b, VehicleCell cell, vec3 p) {
        const auto key = std::make_tuple(a, b, static_cast<int>(cell));
        const auto it = shared.find(key);
        if (it != shared.end()) return it->second;
        m.vertices.push_back(p);
        m.uvs.push_back(vehicleCellUv(cell));
        const auto i = static_cast<uint32_t>(m.vertices.size() - 1);
        shared.emplace(key, i);
        return i;
    }
    uint32_t loose(vec3 p, VehicleCell cell) {
        m.vertices.push_back(p);
        m.uvs.push_back(vehicleCellUv(cell));
        return static_cast<uint32_t>(m.vertices.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
};

// Sums the signed tetrahedra between the origin and each triangle. The total is positive for a
// closed, evenly wound surface that faces outward and negative for one facing inward; on an open
// strip the sign proves nothing.
double signedVolume(const Mesh& m) {
    double v = 0.0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// Faces wind so that cross(b - a, c - a) points out of the solid, as the primitives do.
void faceOutward(Mesh& m) {
    // Swapping two corners reverses a triangle. All of them flip or none, so they must already
    // agree with one another.
    if (signedVolume(m) < 0.0)
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
}

void finish(Mesh& m) {
    faceOutward(m);
    m.markChanged();
}

struct Profile {
    const BodyStyle& s;
    float halfWidth, halfLength;

    // A superellipse with exponent n = plan: (x / halfWidth)^n + |t|^n = 1, solved for x. At t =
    // 0.9 and plan 6, 0.9^6 is 0.531, and the sixth root of the remaining 0.469 gives 88% of the
    // half width. At both ends the result is 0.
    float hw(float t) const {
        const float a = std::min(std::abs(t), 1.f);
        return halfWidth * std::pow(std::max(1.f - std::pow(a, s.plan), 0.f), 1.f / s.plan);
    }
    float deck() const { return s.belt + 0.03f; }
    // Goes from front to rear through bonnet, windscreen, roof, rear window and tail, so the tests
    // need screenBase > roofFront > roofRear > rearBase. Neighbouring pieces agree in height where
    // they join; the 1e-3 floors prevent division by zero for a piece without length.
    float top(float t) const {
        if (t >= s.screenBase) {
            const float k = (t - s.screenBase) / std::max(1.f - s.screenBase, 1e-3f);
            return s.belt + (s.nose - s.belt) * k * k;
        }
        if (t >= s.roofFront) {
            const float k = (t - s.roofFront) / std::max(s.screenBase - s.roofFront, 1e-3f);
            return s.roof + (s.belt - s.roof) * std::pow(k, 1.15f);
        }
        if (t >= s.roofRear) {
            const float k = (t - s.roofRear) / std::max(s.roofFront - s.roofRear, 1e-3f);
            return s.roof + 0.02f * std::sin(kPi * k);
        }
        if (t >= s.rearBase) {
            const float k = (s.roofRear - t) / std::max(s.roofRear - s.rearBase, 1e-3f);
            return s.roof + (deck() - s.roof) * k;
        }
        const float k = (s.rearBase - t) / std::max(s.rearBase + 1.f, 1e-3f);
        return deck() + (s.tail - deck()) * k * k;
    }
    // The bonnet can drop below the belt line toward the nose; the waist then follows it down.
    float beltAt(float t) const { return std::min(s.belt, top(t)); }
    // How much of a cabin stands above the waist here, 0..1.
    float cabin(float t) const { return std::clamp((top(t) - beltAt(t)) / 0.25f, 0.f, 1.f); }
    float bottom(float t) const { return s.bottom + 0.1f * std::max(std::abs(t) - 0.82f, 0.f) / 0.18f; }
};

constexpr int kHalfRing = 10;  // points from the bottom centre up one side to the roof centre

// The cross-section at t: right-hand half, bottom centre first.
void halfRing(const Profile& p, const WheelArches& arches, float t, vec2 out[kHalfRing]) {
    const float z = t * p.halfLength;
    const float hw = p.hw(t), yb = p.bottom(t), belt = p.beltAt(t), top = p.top(t);
    float side = yb;
    for (float wz : arches.z) {
        const float dz = z - wz;
        if (std::abs(dz) < arches.radius) side = std::max(side, arches.centreY + std::sqrt(arches.radius * arches.radius - dz * dz));
    }
    // Keeps 20 cm of side below the waist, so the points above stay in rising order. With the
    // default arches and a waist at 0.22, the arch asks for -0.2 + 0.45 = 0.25 over the axle and
    // is held to 0.02; y2 becomes 0.12 and y4 0.14.
    side = std::min(side, belt - 0.2f);
    const float c = p.cabin(t);
    // Blends from 88% of the body's width where no cabin stands to cabinWidth under a full one, so
    // there is no step.
    const float cw = hw * (0.88f + (p.s.cabinWidth - 0.88f) * c);
    const float y2 = side + 0.1f, y4 = std::max(belt - 0.08f, y2 + 0.01f);
    // partOf relies on this order: segment n joins out[n] to out[n + 1]. The first and last points
    // lie on the centre line and are not mirrored.
    out[0] = {0.f, yb};
    out[1] = {hw * 0.82f, side};
    out[2] = {hw, y2};
    out[3] = {hw, (y2 + y4) * 0.5f};
    out[4] = {hw, y4};
    out[5] = {hw * 0.97f, belt};
    out[6] = {hw * 0.91f, belt + 0.01f};
    out[7] = {cw, std::max(top - 0.05f, belt + 0.02f)};
    out[8] = {cw * 0.55f, top};
    out[9] = {0.f, top + 0.01f};
}

// Chooses by height first, then by t: segments 0 and 1 are the underside, 2 the low side, 6 the
// side windows, 7 and 8 the top.
VehicleCell partOf(const Profile& p, float t, int seg) {
    const BodyStyle& s = p.s;
    const bool cabin = p.cabin(t) > 0.3f;
    switch (seg) {
        case 0:
        case 1: return VehicleCell::Trim;
        case 2:
            if (t > 0.93f) return VehicleCell::Grille;
            if (t < -0.95f) return VehicleCell::Trim;
            return VehicleCell::Paint;
        case 6: {
            // A painted pillar splits the side glass midway along the roof: for the default style
            // at t = -0.16, from -0.185 to -0.135.
            const float pillar = (s.roofFront + s.roofRear) * 0.5f;
            if (cabin && std::abs(t - pillar) > 0.025f && t < s.screenBase - 0.02f && t > s.rearBase + 0.02f) return VehicleCell::Glass;
            return VehicleCell::Paint;
        }
        case 7:
        case 8:
            if (s.bed && t < s.rearBase) return VehicleCell::Trim;
            if (cabin && ((t > s.roofFront && t < s.screenBase) || (t > s.rearBase && t < s.roofRear))) return VehicleCell::Glass;
            return VehicleCell::Paint;
        default: return VehicleCell::Paint;
    }
}

}  // namespace

// Each branch sets only what differs from the defaults in BodyStyle, so editing a default also
// changes the styles that leave it alone; the sedan, for one, keeps the default belt. New styles
// must keep the station order Profile::top needs.
bool BodyStyle::named(const std::string& name, BodyStyle& out) {
    BodyStyle s;
    if (name == "hatch") {
        s.roof = 0.86f;
        s.tail = 0.62f;
        s.screenBase = 0.4f;
        s.roofFront = 0.12f;
        s.roofRear = -0.62f;
        s.rearBase = -0.9f;
    } else if (name == "sedan") {
        s.roof = 0.88f;
        s.tail = 0.26f;
        s.roofRear = -0.36f;
        s.rearBase = -0.62f;
    } else if (name == "coupe") {
        s.belt = 0.2f;
        s.roof = 0.66f;
        s.nose = 0.02f;
        s.tail = 0.24f;
        s.screenBase = 0.34f;
        s.roofFront = 0.02f;
        s.roofRear = -0.3f;
        s.rearBase = -0.8f;
        s.cabinWidth = 0.74f;
        s.plan = 4.5f;
    } else if (name == "wagon") {
        // An estate: the sedan's front with the roof carried to a square tail.
        s.roof = 0.9f;
        s.tail = 0.8f;
        s.screenBase = 0.36f;
        s.roofFront = 0.08f;
        s.roofRear = -0.84f;
        s.rearBase = -0.97f;
        s.cabinWidth = 0.84f;
        s.plan = 7.f;
    } else if (name == "suv") {
        // High off the ground, tall and square.
        s.bottom = -0.16f;
        s.belt = 0.38f;
        s.roof = 1.16f;
        s.nose = 0.32f;
        s.tail = 1.02f;
        s.screenBase = 0.5f;
        s.roofFront = 0.28f;
        s.roofRear = -0.86f;
        s.rearBase = -0.95f;
        s.cabinWidth = 0.88f;
        s.plan = 8.f;
    } else if (name == "pickup") {
        s.bottom = -0.26f;
        s.belt = 0.34f;
        s.roof = 1.05f;
        s.nose = 0.3f;
        // The same as deck(), 0.34 + 0.03, so the bed runs level to the tail.
        s.tail = 0.37f;
        s.screenBase = 0.48f;
        s.roofFront = 0.3f;
        s.roofRear = -0.08f;
        s.rearBase = -0.12f;
        s.cabinWidth = 0.86f;
        s.plan = 8.f;
        s.bed = true;
    } else {
        out = s;
        return false;
    }
    out = s;
    return true;
}

std::shared_ptr<Mesh> makeVehicleBody(const BodyStyle& style, vec3 size, const WheelArches& arches) {
    auto mesh = std::make_shared<Mesh>();
    const Profile p{style, std::max(size.x, 0.1f) * 0.5f, std::max(size.z, 0.2f) * 0.5f};
    PartMesh b{*mesh};
    // Stations crowd toward both ends, where the plan curves fastest.
    constexpr int kStations = 52;
    std::vector<float> ts(kStations);
    // The sine of an angle from -90 to 90 degrees: the first step covers about 0.002 of the half
    // length, a middle one about 0.06.
    for (int i = 0; i < kStations; ++i) ts[i] = std::sin((-1.f + 2.f * float(i) / float(kStations - 1)) * kPi * 0.5f);
    constexpr int kRing = 2 * (kHalfRing - 1);  // around: right side up, left side down
    std::vector<std::array<vec3, kRing>> rings(kStations);
    for (int i = 0; i < kStations; ++i) {
        vec2 half[kHalfRing];
        halfRing(p, arches, ts[i], half);
        const float z = ts[i] * p.halfLength;
        for (int k = 0; k < kHalfRing; ++k) rings[i][k] = {half[k].x, half[k].y, z};
        // Half point k goes to 18 - k on the left: 1 lands at 17 and 8 at 10, between the roof
        // centre at 9 and the floor at 0.
        for (int k = 1; k < kHalfRing - 1; ++k) rings[i][kRing - k] = {-half[k].x, half[k].y, z};
    }
    // The half-ring segment a ring segment mirrors.
    auto segmentOf = [](int j) { return j < kHalfRing - 1 ? j : kRing - 1 - j; };
    for (int i = 0; i + 1 < kStations; ++i) {
        const float tm = (ts[i] + ts[i + 1]) * 0.5f;
        for (int j = 0; j < kRing; ++j) {
            // Joins the last point back to point 0. The end sections have no width and shrink to
            // an upright line, so the body closes without caps.
            const int jn = (j + 1) % kRing;
            const VehicleCell cell = partOf(p, tm, segmentOf(j));
            const uint32_t a = b.vertex(i, j, cell, rings[i][j]), bb = b.vertex(i, jn, cell, rings[i][jn]);
            const uint32_t c = b.vertex(i + 1, j, cell, rings[i + 1][j]), d = b.vertex(i + 1, jn, cell, rings[i + 1][jn]);
            b.tri(a, bb, d);
            b.tri(a, d, c);
        }
    }
    finish(*mesh);
    return mesh;
}

std::shared_ptr<Mesh> makeVehicleWheel(vec3 size) {
    auto mesh = std::make_shared<Mesh>();
    PartMesh b{*mesh};
    const float r = std::max(size.x, 0.05f) * 0.5f, hx = std::max(size.y, 0.02f) * 0.5f;
    constexpr int kAround = 30;  // a multiple of the ten spoke and gap sectors
    auto at = [&](int i, float radius, float x) {
        const float a = 2.f * kPi * float(i % kAround) / float(kAround);
        return vec3(x, std::sin(a) * radius, std::cos(a) * radius);
    };
    for (int i = 0; i < kAround; ++i) {
        // Tread.
        const uint32_t a = b.vertex(0, i, VehicleCell::Tyre, at(i, r, -hx)), c = b.vertex(0, i + 1, VehicleCell::Tyre, at(i + 1, r, -hx));
        const uint32_t a2 = b.vertex(1, i, VehicleCell::Tyre, at(i, r, hx)), c2 = b.vertex(1, i + 1, VehicleCell::Tyre, at(i + 1, r, hx));
        b.tri(a, c, c2);
        b.tri(a, c2, a2);
        // Each face: sidewall, rim, then spokes over a dark centre, and the hub.
        for (int side = 0; side < 2; ++side) {
            const float x = side ? hx : -hx;
            struct Band {
                float outer, inner;
                VehicleCell cell;
            };
            // Three steps of 12 degrees make a sector; steps 0 to 2 are a spoke, 3 to 5 a gap, and
            // so on.
            const bool spoke = (i / (kAround / 10)) % 2 == 0;
            const Band bands[] = {{r, r * 0.72f, VehicleCell::Tyre},
                                  {r * 0.72f, r * 0.6f, VehicleCell::Chrome},
                                  {r * 0.6f, r * 0.2f, spoke ? VehicleCell::Chrome : VehicleCell::Trim}};
            for (const Band& band : bands) {
                const uint32_t o0 = b.loose(at(i, band.outer, x), band.cell), o1 = b.loose(at(i + 1, band.outer, x), band.cell);
                const uint32_t i0 = b.loose(at(i, band.inner, x), band.cell), i1 = b.loose(at(i + 1, band.inner, x), band.cell);
                b.tri(o0, o1, i1);
                b.tri(o0, i1, i0);
            }
            const uint32_t h0 = b.loose(at(i, r * 0.2f, x), VehicleCell::Chrome), h1 = b.loose(at(i + 1, r * 0.2f, x), VehicleCell::Chrome);
            b.tri(b.loose(vec3(x, 0.f, 0.f), VehicleCell::Chrome), h0, h1);
        }
    }
    // Loose faces wind either way: turn each flat face to point along its side.
    for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const vec3 a = mesh->vertices[mesh->indices[t]], bb = mesh->vertices[mesh->indices[t + 1]], c = mesh->vertices[mesh->indices[t + 2]];
        const vec3 n = glm::cross(bb - a, c - a);
        const vec3 centre = (a + bb + c) / 3.f;
        // A side face has its three corners at the same x, so its centre lies at hx; a tread
        // triangle has corners on both edges, which puts its centre at a third of hx. Side faces
        // must look along the axle, tread away from it.
        const vec3 out = std::abs(centre.x) > hx * 0.99f ? vec3(centre.x, 0.f, 0.f) : vec3(0.f, centre.y, centre.z);
        if (glm::dot(n, out) < 0.f) std::swap(mesh->indices[t + 1], mesh->indices[t + 2]);
    }
    mesh->markChanged();
    return mesh;
}

std::shared_ptr<Mesh> makeVehicleLamps(const BodyStyle& style, vec3 size, bool front) {
    auto mesh = std::make_shared<Mesh>();
    PartMesh b{*mesh};
    const Profile p{style, std::max(size.x, 0.1f) * 0.5f, std::max(size.z, 0.2f) * 0.5f};
    const float sign = front ? 1.f : -1.f;
    // The station where the body is `x` wide, found by halving (the plan narrows toward the end).
    auto stationAt = [&](float x) {
        // The half width falls from halfWidth at t = 0 to 0 at t = 1, so the lamps' x values are
        // crossed inside this range.
        float lo = 0.f, hi = 1.f;
        for (int k = 0; k < 30; ++k) {
            const float mid = (lo + hi) * 0.5f;
            (p.hw(mid) > x ? lo : hi) = mid;
        }
        return lo;
    };
    // With plan 6 these widths lie at t = 0.999 and t = 0.917, so the lens sweeps back around the
    // corner.
    const float x0 = p.halfWidth * 0.42f, x1 = p.halfWidth * 0.86f, height = front ? 0.09f : 0.1f;
    const float tRef = stationAt((x0 + x1) * 0.5f) * sign;
    const float y = p.beltAt(tRef) - (front ? 0.1f : 0.07f);
    constexpr int kSteps = 6;
    for (float side : {-1.f, 1.f}) {
        uint32_t prevLo = 0, prevHi = 0;
        for (int k = 0; k <= kSteps; ++k) {
            const float x = x0 + (x1 - x0) * float(k) / float(kSteps);
            // Sits 12 mm beyond the body's surface, so paint and lens do not fight for depth.
            const float z = (stationAt(x) * p.halfLength + 0.012f) * sign;
            const uint32_t lo = b.loose({x * side, y - height * 0.5f, z}, VehicleCell::Lamp);
            const uint32_t hi = b.loose({x * side, y + height * 0.5f, z}, VehicleCell::Lamp);
            if (k > 0) {
                b.tri(prevLo, lo, hi);
                b.tri(prevLo, hi, prevHi);
            }
            prevLo = lo;
            prevHi = hi;
        }
    }
    // An open strip: each face turns to look along the vehicle's end.
    for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const vec3 a = mesh->vertices[mesh->indices[t]], bb = mesh->vertices[mesh->indices[t + 1]], c = mesh->vertices[mesh->indices[t + 2]];
        // The mirrored lens is wound the other way, so one flip for the whole mesh would not do;
        // each triangle is tested by itself.
        if (glm::cross(bb - a, c - a).z * sign < 0.f) std::swap(mesh->indices[t + 1], mesh->indices[t + 2]);
    }
    mesh->markChanged();
    return mesh;
}

}  // namespace kerb
