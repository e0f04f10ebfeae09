#include "backends/gl/WorldRenderer.h"

#include "backends/gl/GlUtil.h"
#include "backends/gl/UiRenderer.h"
#include "platform/core/Scene.h"
#include "platform/render/ViewOptions.h"
#include "platform/resources/Resources.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

namespace gl {

namespace {

// Boxes are flat-faced: every corner of a face has the face's normal, so the light on a face and
// its lit colour are the same at each of its pixels and are worked out once per corner. What
// changes across a face is handed on as values that interpolate exactly: the offset from the eye (the fog
// takes its length per pixel) and the side faces' darkening toward the ground, linear in height, clamped per
// pixel. Water boxes (a colour alpha below 1) go through the second fragment shader, which adds their ripples
// per pixel; the opaque rest pays for none of it.
const char* kBoxVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iRow0;
layout(location = 3) in vec4 iRow1;
layout(location = 4) in vec4 iRow2;
layout(location = 5) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
out vec3 vLit;
out vec3 vLight;
out vec3 vFromEye;
out float vContact;
out vec3 vWater;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 n = normalize(vec3(dot(iRow0.xyz, aNormal), dot(iRow1.xyz, aNormal), dot(iRow2.xyz, aNormal)));
    float diffuse = max(dot(n, uLightDir), 0.0);
    vLight = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uLightColor * diffuse;
    vLit = iColor.rgb * vLight;
    // Side faces darken toward the ground, so things sit on it; tops and bottoms do not.
    vContact = abs(n.y) <= 0.5 ? world.y * 2.2 + 0.15 : 1.0;
    vFromEye = world - uEye;
    vWater = vec3(world.x, world.z, n.y);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The opaque boxes' pixels: the face's light, the darkening and the fog. The fog is the sky
// behind the pixel (the backdrop's rise from the horizon colour at the bottom of the view to the
// top colour), so the far edge of the ground fades into the sky wherever on the screen it lies.
const char* kBoxFragment = R"(#version 300 es
precision highp float;
in vec3 vLit;
in vec3 vFromEye;
in float vContact;
uniform vec3 uFogColor;
uniform vec3 uFog;
uniform vec3 uSkyTop;
uniform vec2 uSkyRows;
out vec4 fragColor;
void main() {
    vec3 color = vLit * (0.78 + 0.22 * clamp(vContact, 0.0, 1.0));
    float fog = clamp((length(vFromEye) - uFog.x) * uFog.z, 0.0, 1.0);
    float up = clamp((gl_FragCoord.y - uSkyRows.x) * uSkyRows.y, 0.0, 1.0);
    vec3 sky = mix(uFogColor, uSkyTop, up * up * (3.0 - 2.0 * up));
    fragColor = vec4(mix(color, sky, fog * fog * (3.0 - 2.0 * fog)), 1.0);
}
)";

// Water's pixels: two slow crossing ripples brighten and darken the surface, with small glints
// on its top.
const char* kWaterFragment = R"(#version 300 es
precision highp float;
in vec3 vLit;
in vec3 vLight;
in vec3 vFromEye;
in float vContact;
in vec3 vWater;
uniform vec3 uFogColor;
uniform vec3 uFog;
uniform vec3 uSkyTop;
uniform vec2 uSkyRows;
uniform float uTime;
out vec4 fragColor;
void main() {
    float a = sin(vWater.x * 2.7 + uTime * 1.6) * sin(vWater.y * 1.9 - uTime * 1.1);
    float b = sin((vWater.x - vWater.y) * 4.3 + uTime * 2.3);
    float s = 0.6 * a + 0.4 * b;
    vec3 lit = vLit * (0.94 + 0.1 * s) + vLight * (0.22 * smoothstep(0.62, 0.9, s) * step(0.5, vWater.z));
    vec3 color = lit * (0.78 + 0.22 * clamp(vContact, 0.0, 1.0));
    float fog = clamp((length(vFromEye) - uFog.x) * uFog.z, 0.0, 1.0);
    float up = clamp((gl_FragCoord.y - uSkyRows.x) * uSkyRows.y, 0.0, 1.0);
    vec3 sky = mix(uFogColor, uSkyTop, up * up * (3.0 - 2.0 * up));
    fragColor = vec4(mix(color, sky, fog * fog * (3.0 - 2.0 * fog)), 1.0);
}
)";

// Unpacks ShadowInstance by position: iAxisA holds the centre and the first half axis, iAxisB the
// second half axis and the strength. Corner (1, 1) lands at centre + A + B, so the quad encloses
// the ellipse, all of it at the one height uY.
const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iAxisA;
layout(location = 2) in vec4 iAxisB;
uniform mat4 uViewProjection;
uniform float uY;
out vec2 vCorner;
out float vStrength;
out vec3 vWorld;
void main() {
    vec2 xz = iAxisA.xy + iAxisA.zw * aCorner.x + iAxisB.xy * aCorner.y;
    vWorld = vec3(xz.x, uY, xz.y);
    vCorner = aCorner;
    vStrength = iAxisB.z;
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

// vCorner has length 1 on the ellipse's edge whatever its axes, so one radial fade serves every
// shape. Opacity is half the strength out to 0.2 of the radius and falls to zero at the edge; the
// quad's corners, at about 1.41, stay clear. Fog fades the shadow out instead of tinting it,
// because the ground below already carries the fog colour.
const char* kShadowFragment = R"(#version 300 es
precision highp float;
in vec2 vCorner;
in float vStrength;
in vec3 vWorld;
uniform vec3 uColor;
uniform vec3 uEye;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float alpha = vStrength * 0.5 * (1.0 - smoothstep(0.2, 1.0, r));
    float fog = uFog.y > uFog.x ? clamp((distance(vWorld, uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0) : 0.0;
    fragColor = vec4(uColor, alpha * (1.0 - fog));
}
)";

// Needs no vertex buffer: ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), which cover the whole
// viewport after clipping. Height runs from 0 at the bottom edge to 1 at the top. With z and w
// both 1 the depth is exactly 1.0, the value the depth buffer is cleared to.
const char* kSkyVertex = R"(#version 300 es
out float vHeight;
void main() {
    // One triangle that covers the viewport.
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The bottom colour is the same one the boxes fade to in fog, so distant ground runs into the sky
// without a visible edge.
const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in float vHeight;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    fragColor = vec4(mix(uHorizon, uTop, smoothstep(0.0, 1.0, vHeight)), 1.0);
}
)";

// A unit cube centred on the origin: 4 corners per face (so each face has its own normal),
// counter-clockwise seen from outside.
struct CubeVertex {
    // Each coordinate is -0.5 or 0.5, so an instance matrix's scale is the box's full size, not
    // its half size.
    float position[3];
    // Unit length, and the same for the four corners of a face, which keeps the shading flat.
    float normal[3];
};

// Builds each corner as half of normal + cu * u + cv * v. For the first face and corner (-1, -1)
// that is 0.5 * ((1,0,0) - (0,1,0) - (0,0,1)) = (0.5, -0.5, -0.5). The winding follows from u x v
// = normal, so swapping u and v in one row would turn that face inside out and culling would hide
// it.
void cubeGeometry(CubeVertex (&v)[24], GLushort (&index)[36]) {
    const float faces[6][3][3] = {
        // normal, u, v with u x v = normal
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) {
            CubeVertex& out = v[f * 4 + c];
            for (int i = 0; i < 3; ++i) {
                out.position[i] =
                    0.5f * (faces[f][0][i] + corners[c][0] * faces[f][1][i] + corners[c][1] * faces[f][2][i]);
                out.normal[i] = faces[f][0][i];
            }
        }
        // Two triangles share the diagonal from corner 0 to corner 2. Face 2 starts at vertex 8,
        // so its indices are 8, 9, 10, 8, 10, 11.
        const GLushort base = static_cast<GLushort>(f * 4);
        const GLushort quad[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) index[f * 6 + i] = static_cast<GLushort>(base + quad[i]);
    }
}

// How much the sun adds on a face turned straight to it, over the ambient light.
constexpr float kSunStrength = 0.6f;

platform::Color toColor(const glm::vec3& c) {
    return {c.x, c.y, c.z, 1.f};
}

// Red sits in the lowest byte, then green, then blue; the alpha byte is dropped. 0x00ff8040 gives
// about (0.25, 0.50, 1.0).
glm::vec3 toVec3(platform::Rgba8 c) {
    return {static_cast<float>(c & 0xff) / 255.f, static_cast<float>((c >> 8) & 0xff) / 255.f,
            static_cast<float>((c >> 16) & 0xff) / 255.f};
}

}  // namespace

// The GL names belong to the context init() ran in, so that context should be the current one when
// the renderer is destroyed.
WorldRenderer::~WorldRenderer() {
    release();
}

void WorldRenderer::release() {
    if (!hasCurrentContext()) return;  // the context (and everything in it) is gone already
    for (GLuint p : {boxProgram_, waterProgram_, shadowProgram_, skyProgram_})
        if (p) glDeleteProgram(p);
    GLuint vaos[] = {boxVao_, shadowVao_, skyVao_};
    glDeleteVertexArrays(3, vaos);
    GLuint buffers[] = {cubeVbo_, cubeIbo_, boxInstances_, quadVbo_, shadowInstances_};
    glDeleteBuffers(5, buffers);
    contextLost();
}

// Every GL name the renderer holds is zeroed here (release() deletes them first): a name left
// over would be deleted in the next context, where it may be another's.
void WorldRenderer::contextLost() {
    boxProgram_ = waterProgram_ = shadowProgram_ = skyProgram_ = 0;
    boxVao_ = shadowVao_ = skyVao_ = 0;
    cubeVbo_ = cubeIbo_ = boxInstances_ = quadVbo_ = shadowInstances_ = 0;
    boxCapacity_ = shadowCapacity_ = 0;
    ready_ = false;
}

std::string WorldRenderer::init(const WorldRendererOptions& options) {
    release();
    error_.clear();
    auto fail = [&](std::string message) {
        error_ = "WorldRenderer: " + message;
        release();
        return error_;
    };
    if (!hasCurrentContext()) return fail("no current GL context (create the window's context first)");
    std::string problem;
    const auto assets = options.assets ? options.assets : platform::Resources::defaultAssets();
    if (!palette_.load(*assets, options.paletteFile, &problem)) return fail(problem);
    colourSafeReady_ = colourSafePalette_.load(*assets, options.colourSafePaletteFile, &problem);
    problem.clear();
    auto colour = [&](const char* name, glm::vec3& into) {
        if (auto c = palette_.find(name)) into = toVec3(*c);
    };
    colour("sky", sky_);
    colour("sky_horizon", horizon_);
    colour("sunlight", light_);
    colour("ambient_sky", skyAmbient_);
    colour("ambient_ground", groundAmbient_);
    colour("shadow", shadowColor_);

    boxProgram_ = buildProgram("box shader", kBoxVertex, kBoxFragment, &problem);
    if (!boxProgram_) return fail(problem);
    waterProgram_ = buildProgram("water shader", kBoxVertex, kWaterFragment, &problem);
    if (!waterProgram_) return fail(problem);
    shadowProgram_ = buildProgram("shadow shader", kShadowVertex, kShadowFragment, &problem);
    if (!shadowProgram_) return fail(problem);
    skyProgram_ = buildProgram("sky shader", kSkyVertex, kSkyFragment, &problem);
    if (!skyProgram_) return fail(problem);

    for (auto [program, u] : {std::pair{boxProgram_, &boxU_}, std::pair{waterProgram_, &waterU_}})
        *u = {
            glGetUniformLocation(program, "uViewProjection"), glGetUniformLocation(program, "uEye"),
            glGetUniformLocation(program, "uLightDir"),       glGetUniformLocation(program, "uLightColor"),
            glGetUniformLocation(program, "uSkyAmbient"),     glGetUniformLocation(program, "uGroundAmbient"),
            glGetUniformLocation(program, "uFogColor"),       glGetUniformLocation(program, "uFog"),
            glGetUniformLocation(program, "uTime"),           glGetUniformLocation(program, "uSkyTop"),
            glGetUniformLocation(program, "uSkyRows")};
    shadowU_ = {glGetUniformLocation(shadowProgram_, "uViewProjection"),
                glGetUniformLocation(shadowProgram_, "uY"),
                glGetUniformLocation(shadowProgram_, "uColor"),
                glGetUniformLocation(shadowProgram_, "uEye"),
                glGetUniformLocation(shadowProgram_, "uFogColor"),
                glGetUniformLocation(shadowProgram_, "uFog")};
    skyU_ = {glGetUniformLocation(skyProgram_, "uTop"), glGetUniformLocation(skyProgram_, "uHorizon")};

    // Boxes: the cube's corners per vertex, the instance rows and colour per instance.
    CubeVertex cube[24];
    GLushort index[36];
    cubeGeometry(cube, index);
    glGenVertexArrays(1, &boxVao_);
    glBindVertexArray(boxVao_);
    glGenBuffers(1, &cubeVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, cubeVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof cube, cube, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CubeVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(CubeVertex),
                          reinterpret_cast<void*>(offsetof(CubeVertex, normal)));
    glGenBuffers(1, &cubeIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cubeIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof index, index, GL_STATIC_DRAW);
    glGenBuffers(1, &boxInstances_);
    glBindBuffer(GL_ARRAY_BUFFER, boxInstances_);
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BoxInstance),
                              reinterpret_cast<void*>(offsetof(BoxInstance, rows) + i * sizeof(glm::vec4)));
        glVertexAttribDivisor(2 + i, 1);
    }
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BoxInstance),
                          reinterpret_cast<void*>(offsetof(BoxInstance, color)));
    glVertexAttribDivisor(5, 1);

    // Shadows: a quad's corners per vertex, the ellipse per instance.
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &shadowVao_);
    glBindVertexArray(shadowVao_);
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), reinterpret_cast<void*>(0));
    glGenBuffers(1, &shadowInstances_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstances_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), reinterpret_cast<void*>(0));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance),
                          reinterpret_cast<void*>(offsetof(ShadowInstance, axisBX)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (std::string e = takeGlError(); !e.empty())
        return fail("setting up the GL objects failed (" + e + ")");
    boxCapacity_ = shadowCapacity_ = 0;
    ready_ = true;
    return {};
}

void WorldRenderer::prepare(const platform::Scene& scene, Viewport vp) {
    prepared_ = false;
    digest_ = 0;
    if (!ready_ || vp.width <= 0 || vp.height <= 0) return;
    const auto* view = scene.findService<platform::ViewOptions>();
    const bool colourSafe =
        view && view->palette == platform::ViewOptions::PaletteChoice::ColourSafe && colourSafeReady_;
    builder_.setPalette(colourSafe ? colourSafePalette_ : palette_);
    builder_.setReducedMotion(view && view->reducedMotion);
    builder_.build(scene, static_cast<float>(vp.width) / static_cast<float>(vp.height), frame_);
    prepared_ = true;
    preparedFor_ = vp;
    // FNV-1a over what the shaders are given.
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    };
    const WorldView& v = frame_.view;
    mix(&v.hasCamera, sizeof v.hasCamera);
    mix(&v.viewProjection, sizeof v.viewProjection);
    mix(&v.eye, sizeof v.eye);
    mix(&v.fogStart, sizeof v.fogStart);
    mix(&v.fogEnd, sizeof v.fogEnd);
    bool water = false;
    for (const BoxInstance& b : frame_.boxes) {
        mix(b.rows, sizeof b.rows);
        mix(&b.color, sizeof b.color);
        water |= (b.color >> 24) != 0xffu;
    }
    for (const ShadowInstance& sh : frame_.shadows) mix(&sh, sizeof sh);
    if (water) {  // it ripples with the world's time
        const double t = scene.worldTime();
        mix(&t, sizeof t);
    }
    digest_ = h;
}

void WorldRenderer::draw(const platform::Scene& scene, Viewport vp) {
    stats_ = {};
    skyDrawn_ = false;
    if (!prepared_ || preparedFor_.x != vp.x || preparedFor_.y != vp.y || preparedFor_.width != vp.width ||
        preparedFor_.height != vp.height)
        prepare(scene, vp);
    prepared_ = false;
    if (!ready_ || vp.width <= 0 || vp.height <= 0) return;
    stats_.boxes = frame_.boxes.size();
    stats_.shadows = frame_.shadows.size();
    stats_.objectsDrawn = frame_.objectsDrawn;
    stats_.objectsCulled = frame_.objectsCulled;

    glViewport(vp.x, vp.y, vp.width, vp.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.f);
    glDisable(GL_BLEND);

    if (!frame_.view.hasCamera || frame_.boxes.empty()) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
        const float fogSpan = frame_.view.fogEnd - frame_.view.fogStart;
        const glm::vec3 fog(frame_.view.fogStart, frame_.view.fogEnd, fogSpan > 0.f ? 1.f / fogSpan : 0.f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Models are wound counter-clockwise in the scene's (left-handed) axes; seen through the
        // mirrored view their front faces turn clockwise.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);

        // Water boxes after the opaque ones, each kind keeping its order, in one buffer.
        water_.clear();
        size_t opaque = 0;
        for (const BoxInstance& b : frame_.boxes) {
            if ((b.color >> 24) == 0xffu)
                frame_.boxes[opaque++] = b;
            else
                water_.push_back(b);
        }
        frame_.boxes.resize(opaque);
        frame_.boxes.insert(frame_.boxes.end(), water_.begin(), water_.end());

        glBindBuffer(GL_ARRAY_BUFFER, boxInstances_);
        const size_t bytes = frame_.boxes.size() * sizeof(BoxInstance);
        if (bytes > boxCapacity_) boxCapacity_ = bytes + bytes / 2;
        // A fresh store each frame (orphaning) so the driver need not wait for the last one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(boxCapacity_), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), frame_.boxes.data());
        glBindVertexArray(boxVao_);
        const glm::vec3 lightDir = glm::normalize(glm::vec3(-0.5f, 1.f, -0.3f));
        const glm::vec3 light = light_ * kSunStrength;
        auto drawBoxes = [&](GLuint program, const BoxUniforms& u, size_t first, size_t count) {
            if (count == 0) return;
            glUseProgram(program);
            glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(frame_.view.viewProjection));
            glUniform3fv(u.eye, 1, glm::value_ptr(frame_.view.eye));
            glUniform3fv(u.lightDir, 1, glm::value_ptr(lightDir));
            glUniform3fv(u.lightColor, 1, glm::value_ptr(light));
            glUniform3fv(u.skyAmbient, 1, glm::value_ptr(skyAmbient_));
            glUniform3fv(u.groundAmbient, 1, glm::value_ptr(groundAmbient_));
            glUniform3fv(u.fogColor, 1, glm::value_ptr(horizon_));
            glUniform3fv(u.fog, 1, glm::value_ptr(fog));
            if (u.time >= 0) glUniform1f(u.time, static_cast<float>(scene.worldTime()));
            glUniform3fv(u.skyTop, 1, glm::value_ptr(sky_));
            glUniform2f(u.skyRows, static_cast<float>(vp.y), 1.f / static_cast<float>(vp.height));
            setInstanceOffset(first);
            glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr,
                                    static_cast<GLsizei>(count));
            ++stats_.drawCalls;
        };
        drawBoxes(boxProgram_, boxU_, 0, opaque);
        drawBoxes(waterProgram_, waterU_, opaque, water_.size());
        if (!water_.empty()) setInstanceOffset(0);
        glDisable(GL_CULL_FACE);

        if (!frame_.shadows.empty()) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            glDepthMask(GL_FALSE);
            glUseProgram(shadowProgram_);
            glUniformMatrix4fv(shadowU_.viewProjection, 1, GL_FALSE,
                               glm::value_ptr(frame_.view.viewProjection));
            glUniform1f(shadowU_.y, kGroundTop + 0.015f);
            glUniform3fv(shadowU_.color, 1, glm::value_ptr(shadowColor_));
            glUniform3fv(shadowU_.eye, 1, glm::value_ptr(frame_.view.eye));
            glUniform2f(shadowU_.fog, frame_.view.fogStart, frame_.view.fogEnd);
            glBindBuffer(GL_ARRAY_BUFFER, shadowInstances_);
            const size_t sbytes = frame_.shadows.size() * sizeof(ShadowInstance);
            if (sbytes > shadowCapacity_) shadowCapacity_ = sbytes + sbytes / 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowCapacity_), nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sbytes), frame_.shadows.data());
            glBindVertexArray(shadowVao_);
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(frame_.shadows.size()));
            ++stats_.drawCalls;
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        // The sky last, at the far plane, only where nothing else was drawn: software
        // rasterizers then shade each pixel once. Before there is a world to draw, the sky is
        // drawWorld()'s.
        glDepthMask(GL_FALSE);
        glUseProgram(skyProgram_);
        glUniform3fv(skyU_.top, 1, glm::value_ptr(sky_));
        glUniform3fv(skyU_.horizon, 1, glm::value_ptr(horizon_));
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        skyDrawn_ = true;
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

// Points the box VAO's per-instance attributes at instance `first` of the bound instance buffer
// (GL ES 3.0 has no base instance).
void WorldRenderer::setInstanceOffset(size_t first) {
    const size_t at = first * sizeof(BoxInstance);
    for (GLuint i = 0; i < 3; ++i)
        glVertexAttribPointer(
            2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BoxInstance),
            reinterpret_cast<void*>(at + offsetof(BoxInstance, rows) + i * sizeof(glm::vec4)));
    glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BoxInstance),
                          reinterpret_cast<void*>(at + offsetof(BoxInstance, color)));
}

void drawWorld(WorldRenderer& world, UiRenderer& ui, const platform::Scene& scene, Viewport vp) {
    world.draw(scene, vp);
    // False both when draw() returned early and when the scene had no camera or no boxes, so both
    // cases take the fallbacks below.
    if (world.skyDrawn()) return;
    // These colours have defaults, so they can be used even if init() failed or has not run.
    const platform::Color top = toColor(world.skyTop()), horizon = toColor(world.skyHorizon());
    if (ui.drawBackdrop(top, horizon, vp.width, vp.height)) return;
    glClearColor(top.r, top.g, top.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace gl
