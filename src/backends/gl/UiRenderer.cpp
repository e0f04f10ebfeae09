#include "backends/gl/UiRenderer.h"

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>

namespace gl {

using platform::Color;
using platform::Rect;
using platform::TextAnchor;

namespace {

// Maps pixel positions to clip space: with a 1080-wide viewport x = 0, 540 and 1080 become -1, 0
// and 1. There is no #version line here; init() puts the one that fits the context in front. The
// locations must match the attribute setup in init().
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec2 aParams;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec2 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vParams = aParams;
    gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Pictures are sampled as they are; glyphs are distance images (in every channel of their texels):
// 128 on the outline, 16 levels per base pixel, scaled to screen pixels by vParams.x (0 for a
// picture), with an outline vParams.y pixels wide. Both come from the one atlas, sampled once.
// The glyph's fill lies over its outline; the colour of the two together is the outline's mixed
// toward the fill's by the fill's share of the coverage. Written without branches and with few
// operations: a software rasterizer compiles this shader before the first frame can be shown,
// and its compile time grows with every operation.
const char* kFragment = R"(
precision mediump float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec2 vParams;
out vec4 fragColor;
void main() {
    vec4 texel = texture(uAtlas, vUv);
    vec4 picture = texel * vColor;
    float d = (texel.r * 255.0 - 128.0) / 16.0 * vParams.x;
    vec2 cover = clamp(vec2(d + 0.5, d + vParams.y + 0.5), 0.0, 1.0) * vec2(vColor.a, vOutline.a);
    float a = cover.x + cover.y * (1.0 - cover.x);
    vec4 glyph = vec4(mix(vOutline.rgb, vColor.rgb, cover.x / max(a, 1e-4)), a);
    fragColor = vParams.x > 0.0 ? glyph : picture;
}
)";

// The dimming shade over the whole screen: a mesh whose corners carry its colours, blended, and
// nothing else per pixel. Drawn through the screens' program it would cost a software rasterizer
// as much as the world below it (the sampling and the glyphs' arithmetic at every pixel).
const char* kFlatVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec4 aColor;
uniform vec2 uViewport;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kFlatFragment = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// An ES context's version string contains "OpenGL ES". A null string, as without a current
// context, counts as not ES.
bool isEsContext() {
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v && std::strstr(v, "OpenGL ES") != nullptr;
}

// Returns the shader, which the caller then owns, or 0 with `error` filled and the failed shader
// already deleted. `what` goes into the message alone.
GLuint compile(GLenum type, const std::string& source, const char* what, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("the UI's ") + what + " shader does not compile: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Clamps before scaling, so an out-of-range colour saturates instead of wrapping around in the
// cast. 0.5 gives 127.5, which lround takes to 128.
uint8_t byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// Uploads w x h pixels of `channels` bytes each (4, or 1 for a glyph's distances, which fill every
// channel) at (x, y) of the RGBA atlas, together with a cleared margin of `margin` texels around
// them.
void uploadWithMargin(int x, int y, int w, int h, int channels, const uint8_t* pixels, int margin) {
    // The atlas storage starts out undefined, so the zeroed margin has to be uploaded with the
    // pixels: linear filtering at the picture's edge blends in the neighbouring texels. The caller
    // must have the atlas bound and leave `margin` free texels around the rectangle, as pack()
    // does.
    const int pw = w + 2 * margin, ph = h + 2 * margin;
    const auto rowTexels = static_cast<size_t>(pw);
    std::vector<uint8_t> buf(rowTexels * static_cast<size_t>(ph) * 4, 0);
    for (int row = 0; row < h; ++row) {
        // Skips the margin rows above and the margin texels to the left. For an 8 x 8 picture with
        // a margin of 2 the buffer is 12 x 12, and row 0 starts at byte (2 * 12 + 2) * 4 = 104.
        uint8_t* to = &buf[(static_cast<size_t>(row + margin) * rowTexels + static_cast<size_t>(margin)) * 4];
        const uint8_t* from =
            pixels + static_cast<size_t>(row) * static_cast<size_t>(w) * static_cast<size_t>(channels);
        if (channels == 4) {
            std::memcpy(to, from, static_cast<size_t>(w) * 4);
            continue;
        }
        // Repeats the one distance byte in all four channels, so the shader can read it from red
        // in the same RGBA texture.
        for (int i = 0; i < w; ++i, to += 4) std::memset(to, from[i], 4);
    }
    // The rows in `buf` follow each other without gaps. An alignment of 8 left set by other GL
    // code would make the driver skip bytes after rows with an odd number of texels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x - margin, y - margin, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
}

// Characters that may start a new line without a space before them: CJK punctuation and kana, the
// ideographs, and the full-width forms. Hangul is outside these ranges and so breaks at spaces
// only.
bool isCjk(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

// Works in two passes. The first places glyphs with x counted from the start of their line and
// records where lines begin and end; the second knows the line widths and the number of lines, and
// moves the glyphs to their aligned place in `rect`. `out` is emptied first, so it stays empty for
// an empty font, empty text or a size that is not positive.
void layoutText(const UiFont& font, std::u32string_view text, float px, const Rect& rect,
                TextAnchor alignment, std::vector<PlacedGlyph>& out) {
    out.clear();
    if (font.empty() || text.empty() || px <= 0.f) return;
    const float k = px / UiFont::kBaseSize;
    struct Line {
        size_t begin, end;  // into `out`
        float width;
    };
    std::vector<Line> lines;
    size_t lineStart = 0;
    float pen = 0.f;
    // SIZE_MAX means there is none, which is also the state after each line end.
    size_t breakAt = SIZE_MAX;  // first glyph after the last break opportunity on this line
    float widthAtBreak = 0.f;
    UiFont::Glyph prev{};
    bool hasPrev = false;
    // Closes the current line at glyph index `end` and opens the next one there. It leaves `pen`
    // and the break state alone; the callers reset those.
    auto endLine = [&](size_t end, float width) {
        lines.push_back({lineStart, end, width});
        lineStart = end;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\n') {
            endLine(out.size(), pen);
            pen = 0.f;
            breakAt = SIZE_MAX;
            hasPrev = false;
            continue;
        }
        UiFont::Glyph g = font.find(c);
        // `prev` is the glyph before this one on the same line; a newline clears it, so no kerning
        // reaches across one.
        if (hasPrev) pen += font.kern(prev, g) * k;
        float adv = font.advance(g) * k;
        bool space = c == U' ';
        // A space may hang over the edge and never causes a break itself. The last condition keeps
        // at least one glyph on a line, so a rectangle narrower than a single character does not
        // produce empty lines.
        if (!space && pen + adv > rect.width && out.size() > lineStart) {
            // Past the width: break at the last opportunity, or here between two CJK characters.
            size_t cut =
                breakAt != SIZE_MAX && breakAt > lineStart ? breakAt : (isCjk(c) ? out.size() : SIZE_MAX);
            // Without a place to break, a long word simply runs on past the rectangle.
            if (cut != SIZE_MAX) {
                float shift = cut < out.size() ? out[cut].x : pen;
                // Glyphs from `cut` on move to the new line. With "ab cd", 30 px per character and
                // a width of 130, `d` would end at 150: the cut is at glyph 3 (`c`), the line
                // closes with width 60, `c` moves from 90 to 0 and the pen goes from 120 to 30,
                // where `d` is placed. If the cut is at the end, no glyph moves and the pen
                // returns to 0.
                endLine(cut, cut == out.size() ? pen : widthAtBreak);
                for (size_t j = cut; j < out.size(); ++j) out[j].x -= shift;
                pen -= shift;
                breakAt = SIZE_MAX;
            }
        }
        // The break lies after the space, so the space stays at the end of the old line, while the
        // remembered width excludes it.
        if (space) {
            widthAtBreak = pen;
            breakAt = out.size() + 1;
        } else if (isCjk(c) && out.size() > lineStart) {
            // A CJK character can be broken before, but not when it is the first on its line,
            // which would leave that line empty.
            widthAtBreak = pen;
            breakAt = out.size();
        }
        // The baseline is a placeholder until the number of lines is known.
        out.push_back({g, pen, 0.f});
        pen += adv;
        prev = g;
        hasPrev = true;
    }
    // Closes the last line even when it is empty, so "a\n" counts as two lines and `lines` always
    // has an entry.
    endLine(out.size(), pen);
    // Trailing spaces do not count toward a line's width.
    for (Line& l : lines) {
        // Steps back over the space glyphs at the line's end and measures up to the last visible
        // one, so centred and right-aligned lines are not pushed left by them. A line of spaces
        // alone gets width 0. The spaces themselves remain in `out`.
        size_t e = l.end;
        while (e > l.begin && font.find(U' ').index == out[e - 1].glyph.index) --e;
        if (e < l.end) l.width = e > l.begin ? out[e - 1].x + font.advance(out[e - 1].glyph) * k : 0.f;
    }

    const float lineH = font.lineHeight() * k;
    const float blockH = lineH * static_cast<float>(lines.size());
    // Relies on the anchors being numbered row by row, three to a row: value 4 gives row 1, column
    // 1, the centre.
    const int a = static_cast<int>(alignment);
    const int row = a / 3, col = a % 3;  // row 0 upper, 1 middle, 2 lower
    // The top edge of the whole block, with y upward. For a rectangle from 0 to 100 and a block 40
    // high it is 100, 70 or 40. In the middle row a block taller than the rectangle sticks out
    // equally above and below.
    float top = row == 0   ? rect.y + rect.height
                : row == 1 ? rect.y + (rect.height + blockH) * 0.5f
                           : rect.y + blockH;
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        float baseline = top - font.ascent() * k - lineH * static_cast<float>(n);
        float x0 = col == 0   ? rect.x
                   : col == 1 ? rect.x + (rect.width - l.width) * 0.5f
                              : rect.x + rect.width - l.width;
        for (size_t j = l.begin; j < l.end; ++j) {
            out[j].x += x0;
            out[j].baseline = baseline;
        }
    }
}

// Deletes GL objects if any are held, so the context must still be current then.
UiRenderer::~UiRenderer() {
    release();
}

void UiRenderer::release() {
    if (program_) glDeleteProgram(program_);
    if (flatProgram_) glDeleteProgram(flatProgram_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (spriteTex_) glDeleteTextures(1, &spriteTex_);
    contextLost();
}

// Every GL name the renderer holds is zeroed here (release() deletes them first): a name left
// over would be deleted in the next context, where it may be another's.
void UiRenderer::contextLost() {
    // The workers read the font and fill the jobs: they finish before either goes.
    for (auto& w : workers_) w.wait();
    workers_.clear();
    pictureJobs_.clear();
    glyphJobs_.clear();
    prepared_ = false;
    program_ = flatProgram_ = vao_ = vbo_ = spriteTex_ = 0;
    sprites_.clear();
    glyphs_.clear();
    spriteShelves_.clear();
    ready_ = false;
}

void UiRenderer::dropCaches() {
    for (auto& w : workers_) w.wait();  // what they make now would go at once
    workers_.clear();
    pictureJobs_.clear();
    glyphJobs_.clear();
    prepared_ = false;
    if (ready_) resetSprites(kSpriteStartW, kSpriteStartH);
    vertices_ = {};
    placed_ = {};
}

std::string UiRenderer::init(const UiRendererOptions& options) {
    release();
    if (!glGetString(GL_VERSION)) return "the UI renderer needs a current GL context, and there is none";
    warning_ =
        options.assets ? font_.load(*options.assets, options.fontFiles) : font_.load(options.fontFiles);
    if (font_.empty())
        warning_ = "no font could be loaded (" + warning_ + "); the screens are drawn without text";
    else if (!warning_.empty())
        warning_ += "; the other fonts stand in";

    const std::string header = isEsContext() ? "#version 300 es\n" : "#version 330 core\n";
    auto build = [&](const char* vertex, const char* fragment, GLuint& program) -> std::string {
        std::string error;
        GLuint vs = compile(GL_VERTEX_SHADER, header + vertex, "vertex", error);
        GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, header + fragment, "fragment", error) : 0;
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            return error;
        }
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[1024] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            return std::string("the UI's shaders do not link: ") + log;
        }
        return {};
    };
    for (auto [vertex, fragment, program] :
         {std::tuple{kVertex, kFragment, &program_}, std::tuple{kFlatVertex, kFlatFragment, &flatProgram_}})
        if (std::string error = build(vertex, fragment, *program); !error.empty()) {
            release();
            return error;
        }
    flatViewportLoc_ = glGetUniformLocation(flatProgram_, "uViewport");
    viewportLoc_ = glGetUniformLocation(program_, "uViewport");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, outline)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, pxPerBase)));
    glBindVertexArray(0);

    glGenTextures(1, &spriteTex_);
    sprites_.clear();
    glyphs_.clear();
    resetSprites(kSpriteStartW, kSpriteStartH);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        release();
        return "the UI renderer could not set up its textures (GL error " + std::to_string(e) + ")";
    }
    ready_ = true;
    return {};
}

// Packs in shelves: rows as tall as the first thing put on them, filled from left to right. With a
// padding of 2, a 20 x 10 picture takes 24 x 14 and lands at (2, 2); a second one lands at (26,
// 2). A 20 x 30 one is too tall for that shelf and opens another at y = 14, landing at (2, 16).
// Space is not given back one by one, only by clearing the shelves.
bool UiRenderer::pack(std::vector<Shelf>& shelves, int atlasW, int atlasH, int w, int h, AtlasRect& out) {
    const int pad = kMargin;
    int pw = w + pad * 2, ph = h + pad * 2;
    for (Shelf& s : shelves)
        if (ph <= s.height && s.x + pw <= atlasW) {
            out = {s.x + pad, s.y + pad, w, h};
            s.x += pw;
            return true;
        }
    int y = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
    // Tested before the shelf is added, so a failure leaves both the shelves and `out` as they
    // were.
    if (y + ph > atlasH || pw > atlasW) return false;
    shelves.push_back({y, ph, pw});
    out = {pad, y + pad, w, h};
    return true;
}

namespace {

void allocateTexture(GLuint tex, GLenum internal, GLenum format, int w, int h) {
    glBindTexture(GL_TEXTURE_2D, tex);
    // Left undefined: every upload brings its own cleared margin, so sampling never reaches
    // texels that nothing wrote.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Runs `work(i)` for i in [0, n) on up to `threads` threads, the calling one not among them.
// Where no thread can be started (a browser build without threads), all of it runs here, now.
template <class F>
std::vector<std::future<void>> runOnWorkers(size_t n, size_t threads, F work) {
    // An empty result means the work is already done, or that there was none. Otherwise the caller
    // has to keep the futures: one from std::async blocks in its destructor until its thread ends.
    std::vector<std::future<void>> out;
    if (n == 0) return out;
    // Shared ownership, because the threads go on using the counter after this function has
    // returned.
    auto next = std::make_shared<std::atomic<size_t>>(0);
    auto drain = [next, n, work] {
        // The atomic increment hands each index to one thread, and a thread done with a short job
        // takes the next, so uneven jobs balance out. The counter may run past n, which does no
        // harm.
        for (size_t i = (*next)++; i < n; i = (*next)++) work(i);
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    threads = 0;
#endif
    threads = std::min(threads, n);
    try {
        for (size_t t = 0; t < threads; ++t) out.push_back(std::async(std::launch::async, drain));
    } catch (const std::system_error&) {
        // The threads that did start go on; what is left is done here.
    }
    // Reached with an empty list when `threads` is 0 or the first start failed. If even one thread
    // started, it drains the counter by itself.
    if (out.empty()) drain();
    return out;
}

}  // namespace

// Forgets everything in the atlas, as its new size changes every texture coordinate. It must not
// run while `vertices_` holds quads still to be drawn.
void UiRenderer::resetSprites(int w, int h) {
    spriteW_ = w;
    spriteH_ = h;
    allocateTexture(spriteTex_, GL_RGBA8, GL_RGBA, w, h);
    spriteShelves_.clear();
    sprites_.clear();
    glyphs_.clear();  // glyphs live in the same atlas
    // A white block for plain rectangles.
    pack(spriteShelves_, spriteW_, spriteH_, 8, 8, white_);
    // Opaque white leaves the vertex colour unchanged when the shader multiplies the two, so
    // rectangles need no shader or texture of their own.
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    glBindTexture(GL_TEXTURE_2D, spriteTex_);
    uploadWithMargin(white_.x, white_.y, 8, 8, 4, white.data(), kMargin);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The size in atlas pixels, or {0, 0} for a picture that is not stored or could not be painted.
std::pair<int, int> UiRenderer::paintedSize(const std::string& name) const {
    auto it = sprites_.find(name);
    if (it == sprites_.end() || !it->second.ok) return {0, 0};
    return {it->second.rect.w, it->second.rect.h};
}

// The scale at which the picture is not enlarged on screen, or 0 for an unknown name. A border of
// 24 painted pixels drawn 12 units wide at canvas scale 1.5 needs 18 / 24 = 0.75, whatever the
// rectangle's size. A whole 200 x 100 picture in a 300 x 200 rectangle needs the larger of 1.5 and
// 2. The result is then rounded up and capped by pictureScale().
float UiRenderer::neededScale(const std::string& name, const Rect& r, float canvasScale) {
    PictureSize size;
    if (!pictureSize(name, size)) return 0.f;
    // A sliced picture's border is drawn at its own size; a whole one fills its rectangle.
    float needed = size.border > 0.f ? size.borderUnits * canvasScale / size.border
                                     : std::max(r.width / static_cast<float>(size.width),
                                                r.height / static_cast<float>(size.height));
    return pictureScale(needed, size.maxScale);
}

void UiRenderer::need(const std::string& name, const Rect& r, float canvasScale) {
    if (name.empty() || r.width <= 0.f || r.height <= 0.f) return;
    const float scale = neededScale(name, r, canvasScale);
    if (scale <= 0.f) return;  // no picture: said once when drawn
    // A stored picture that is sharp enough serves as it is, and one that failed to paint is not
    // tried again.
    if (auto it = sprites_.find(name); it != sprites_.end() && (it->second.scale >= scale || !it->second.ok))
        return;
    for (PictureJob& j : pictureJobs_)
        if (j.name == name) {
            // One sprite shown at several sizes is painted once, at the largest.
            j.scale = std::max(j.scale, scale);
            return;
        }
    pictureJobs_.push_back({name, scale, {}, false});
}

// Takes no font size: glyph images are made at the font's base size and scaled when drawn, so one
// entry serves all sizes.
void UiRenderer::need(const std::string& text) {
    if (text.empty() || font_.empty()) return;
    decoded_ = decodeUtf8(text);
    for (char32_t c : decoded_) {
        if (c == U'\n') continue;
        UiFont::Glyph g = font_.find(c);
        // Keyed by glyph, not by character, so characters the font maps to the same glyph share an
        // entry.
        uint64_t key = glyphKey(g);
        if (glyphs_.count(key)) continue;
        bool queued = false;
        for (const GlyphJob& j : glyphJobs_) queued = queued || glyphKey(j.glyph) == key;
        if (!queued) glyphJobs_.push_back({g, {}});
    }
}

void UiRenderer::prepare(platform::Scene& scene, int width, int height) {
    finishJobs();  // a prepare() that no draw() followed
    prepared_ = false;
    digest_ = 0;
    shadeIndex_ = -1;
    if (!ready_ || width <= 0 || height <= 0) return;
    tree_.collect(scene);
    findShade(width, height);
    scene.service<platform::Gui>().drawFrame();
    gatherNeeds(scene);
    startJobs();
    prepared_ = true;
    // FNV-1a over what draw() reads.
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    };
    auto mixText = [&](const std::string& t) {
        const size_t n = t.size();
        mix(&n, sizeof n);
        mix(t.data(), n);
    };
    auto mixColor = [&](const Color& c) { mix(&c, sizeof c); };
    mix(&width, sizeof width);
    mix(&height, sizeof height);
    for (const platform::UiElement& e : tree_.elements()) {
        if (e.alpha <= 0.f) continue;
        mix(&e.rect, sizeof e.rect);
        mix(&e.alpha, sizeof e.alpha);
        mix(&e.scale, sizeof e.scale);
        if (auto* img = e.object->getComponent<platform::Image>(); img && !img->destroyed()) {
            mixText(img->sprite.name);
            mixColor(img->color);
        }
        if (auto* t = e.object->getComponent<platform::Text>(); t && !t->destroyed()) {
            mixText(t->text);
            mixColor(t->color);
            mix(&t->fontSize, sizeof t->fontSize);
            mix(&t->alignment, sizeof t->alignment);
        }
    }
    for (const platform::GuiLabel& l : scene.service<platform::Gui>().labels()) {
        mix(&l.rect, sizeof l.rect);
        mixText(l.text);
        mix(&l.style.alignment, sizeof l.style.alignment);
        mix(&l.style.fontSize, sizeof l.style.fontSize);
        mixColor(l.style.textColor);
    }
    digest_ = h;
}

void UiRenderer::findShade(int width, int height) {
    const std::vector<platform::UiElement>& elements = tree_.elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        const platform::UiElement& e = elements[i];
        if (e.alpha <= 0.f) continue;
        const auto* img = e.object->getComponent<platform::Image>();
        RadialGradient g{};
        if (!img || img->destroyed() || img->color.a <= 0.f || !radialGradient(img->sprite.name, g)) continue;
        if (e.rect.x > 0.f || e.rect.y > 0.f || e.rect.x + e.rect.width < static_cast<float>(width) ||
            e.rect.y + e.rect.height < static_cast<float>(height))
            continue;  // not over the whole screen: drawn as a picture
        // The picture's texels are the gradient's colours times the image's tint.
        const Color& tint = img->color;
        const float mul[4] = {tint.r, tint.g, tint.b, tint.a * e.alpha};
        for (int c = 0; c < 4; ++c) {
            g.inner[c] = std::clamp(g.inner[c] * mul[c], 0.f, 1.f);
            g.outer[c] = std::clamp(g.outer[c] * mul[c], 0.f, 1.f);
        }
        shade_ = g;
        shadeRect_ = e.rect;
        shadeIndex_ = static_cast<int>(i);
        return;
    }
}

// Its tests for what is visible have to admit at least what draw() shows: a picture missed here is
// drawn as a plain tinted rectangle.
void UiRenderer::gatherNeeds(platform::Scene& scene) {
    for (const platform::UiElement& e : tree_.elements()) {
        if (e.alpha <= 0.f) continue;
        if (auto* img = e.object->getComponent<platform::Image>();
            img && !img->destroyed() && img->color.a > 0.f)
            need(img->sprite.name, e.rect, e.scale);
        if (auto* t = e.object->getComponent<platform::Text>(); t && !t->destroyed() && t->color.a > 0.f)
            need(t->text);
    }
    for (const platform::GuiLabel& l : scene.service<platform::Gui>().labels()) need(l.text);
}

void UiRenderer::startJobs() {
    if (pictureJobs_.empty() && glyphJobs_.empty()) return;
    // Pictures first: the large ones take longest. The font and the painters only read.
    const size_t pictures = pictureJobs_.size(), all = pictures + glyphJobs_.size();
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. 16
    // cores give 4 threads, 2 give 2.
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 4);
    // One index runs over both lists: with 3 pictures, i = 4 is glyphJobs_[1]. Each job is written
    // by the one worker that took its index, so no lock is needed, but the vectors must not grow
    // until finishJobs(), as that would move the jobs.
    workers_ = runOnWorkers(all, threads, [this, pictures](size_t i) {
        if (i < pictures) {
            PictureJob& j = pictureJobs_[i];
            j.painted = paintPicture(j.name, font_, j.picture, j.scale);
        } else {
            GlyphJob& j = glyphJobs_[i - pictures];
            j.image = font_.distanceImage(j.glyph);
        }
    });
}

void UiRenderer::finishJobs() {
    // Jobs can be waiting with no workers at all, when startJobs() had to run them on this thread.
    if (workers_.empty() && pictureJobs_.empty() && glyphJobs_.empty()) return;
    const auto began = std::chrono::steady_clock::now();
    // get() waits like wait(), and also rethrows here whatever a job threw.
    for (auto& w : workers_) w.get();
    workers_.clear();
    bake_.waitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    bake_.pictures += static_cast<int>(pictureJobs_.size());
    bake_.glyphs += static_cast<int>(glyphJobs_.size());
    // Into the atlas; a full one grows (or, at its largest, starts over) and takes the lot
    // again: what it held is made again when next shown.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool full = false;
        // The store call stands before `|| full`, so it runs for each job even after one did not
        // fit. A smaller one may still find room, and on the second attempt the jobs already
        // stored return early.
        for (PictureJob& j : pictureJobs_) full = !storePicture(j) || full;
        for (GlyphJob& j : glyphJobs_) full = !storeGlyph(j) || full;
        if (!full) break;
        // Tells draw() that earlier contents are gone. If the second attempt fails too, this reset
        // leaves just the white block, and draw() has to gather again.
        atlasReset_ = true;
        // Doubles one side at a time: 1024 x 1024 becomes 2048 x 1024, then 2048 x 2048.
        if (spriteW_ < kAtlasMax || spriteH_ < kAtlasMax)
            resetSprites(spriteW_ == spriteH_ ? spriteW_ * 2 : spriteW_, std::max(spriteW_, spriteH_));
        else {
            if (!atlasFullReported_) platform::log("UiRenderer: the atlas filled up; it starts over");
            atlasFullReported_ = true;
            resetSprites(spriteW_, spriteH_);
        }
    }
    pictureJobs_.clear();
    glyphJobs_.clear();
}

// False means one thing, that the atlas is full. A picture that cannot be painted returns true,
// since a larger atlas would not help it.
bool UiRenderer::storePicture(PictureJob& j) {
    auto [it, fresh] = sprites_.try_emplace(j.name);
    SpriteEntry& e = it->second;
    if (!fresh && e.ok && e.scale >= j.scale) return true;  // stored by an earlier attempt
    if (!j.painted) {
        // The entry stays, marked as not ok, which is what stops need() from queuing the name each
        // frame.
        e = SpriteEntry{};
        reportUnknownSprite(j.name);
        return true;
    }
    const Picture& p = j.picture;
    AtlasRect rect;
    if (!pack(spriteShelves_, spriteW_, spriteH_, p.width, p.height, rect)) {
        // An entry left here without pixels would look to need() like a picture that cannot be
        // painted, and it would not be asked for again.
        sprites_.erase(it);
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, spriteTex_);
    uploadWithMargin(rect.x, rect.y, p.width, p.height, 4, p.rgba.data(), kMargin);
    glBindTexture(GL_TEXTURE_2D, 0);
    e.ok = true;
    e.rect = rect;
    e.scale = j.scale;
    e.info = p;
    // From here on just the size and border figures are used; the pixels are in the atlas. The job
    // keeps its own copy for a second attempt.
    e.info.rgba = {};
    return true;
}

// False when the atlas is full. A glyph without pixels, such as a space, still gets an entry, so
// its image is not computed again; text() skips it by its zero width.
bool UiRenderer::storeGlyph(GlyphJob& j) {
    const uint64_t key = glyphKey(j.glyph);
    if (glyphs_.count(key)) return true;
    GlyphEntry e;
    const GlyphImage& img = j.image;
    if (img.width > 0 && img.height > 0) {
        if (!pack(spriteShelves_, spriteW_, spriteH_, img.width, img.height, e.rect)) return false;
        glBindTexture(GL_TEXTURE_2D, spriteTex_);
        uploadWithMargin(e.rect.x, e.rect.y, img.width, img.height, 1, img.pixels.data(), kMargin);
        glBindTexture(GL_TEXTURE_2D, 0);
        e.xoff = img.xoff;
        e.yoff = img.yoff;
    }
    glyphs_.emplace(key, e);
    return true;
}

// Returns a shared entry that is not ok when the atlas lacks the picture, so callers need no null
// test. A name that does have a picture, merely not stored now, is not reported as unknown.
const UiRenderer::SpriteEntry& UiRenderer::sprite(const std::string& name) {
    static const SpriteEntry kNone;
    auto it = sprites_.find(name);
    if (it != sprites_.end()) return it->second;
    PictureSize size;
    if (!pictureSize(name, size)) reportUnknownSprite(name);
    return kNone;
}

void UiRenderer::reportUnknownSprite(const std::string& name) {
    // insert() reports true for a new name only, which limits the log to one line per name.
    if (unknownSprites_.insert(name).second)
        platform::log("UiRenderer: no picture for the sprite '" + name +
                      "'; its tint colour is drawn instead");
}

std::pair<float, float> UiRenderer::whiteUv() const {
    // The middle of the white block, far from its edges, so filtering reads white only.
    return {(static_cast<float>(white_.x) + 4.f) / static_cast<float>(spriteW_),
            (static_cast<float>(white_.y) + 4.f) / static_cast<float>(spriteH_)};
}

// Null when the glyph does not fit. The atlas is not grown here, because quads already in
// `vertices_` hold coordinates computed for its present size.
const UiRenderer::GlyphEntry* UiRenderer::glyph(UiFont::Glyph g) {
    auto it = glyphs_.find(glyphKey(g));
    if (it != glyphs_.end()) return &it->second;
    // Not made by prepare() (drawNotice): made here, at once.
    GlyphJob job{g, font_.distanceImage(g)};
    ++bake_.glyphs;
    if (!storeGlyph(job)) return nullptr;
    return &glyphs_.find(glyphKey(g))->second;
}

// Appends two triangles, with (x0, y0) the bottom left corner. Position y points up while atlas
// rows run down, so the bottom corners take v1. The zeroed parameters make the shader treat the
// quad as a picture; text() fills them in afterwards.
void UiRenderer::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                      const Color& c) {
    Vertex base{};
    base.color[0] = byte(c.r), base.color[1] = byte(c.g), base.color[2] = byte(c.b),
    base.color[3] = byte(c.a);
    Vertex a = base, b = base, cc = base, d = base;
    a.x = x0, a.y = y0, a.u = u0, a.v = v1;
    b.x = x1, b.y = y0, b.u = u1, b.v = v1;
    cc.x = x1, cc.y = y1, cc.u = u1, cc.v = v0;
    d.x = x0, d.y = y1, d.u = u0, d.v = v0;
    vertices_.insert(vertices_.end(), {a, b, cc, a, cc, d});
    ++quads_;
}

void UiRenderer::image(const Rect& r, const std::string& name, Color c, float scale) {
    if (c.a <= 0.f || r.width <= 0.f || r.height <= 0.f) return;
    const float tw = 1.f / static_cast<float>(spriteW_), th = 1.f / static_cast<float>(spriteH_);
    // All four corners get the same point of the white block, which leaves a flat rectangle in
    // colour `c`.
    if (name.empty() || !sprite(name).ok) {
        const auto [u, v] = whiteUv();
        quad(r.x, r.y, r.x + r.width, r.y + r.height, u, v, u, v, c);
        return;
    }
    const SpriteEntry& s = sprite(name);
    // Texture rows run top to bottom like the picture; v0 is the top edge.
    float u0 = static_cast<float>(s.rect.x) * tw, u1 = static_cast<float>(s.rect.x + s.rect.w) * tw;
    float v0 = static_cast<float>(s.rect.y) * th, v1 = static_cast<float>(s.rect.y + s.rect.h) * th;
    if (s.info.border <= 0.f) {
        quad(r.x, r.y, r.x + r.width, r.y + r.height, u0, v0, u1, v1, c);
        return;
    }
    // Sliced: the border keeps its drawn size (in canvas units), at most half of either side.
    float b = std::min({s.info.borderUnits * scale, r.width * 0.5f, r.height * 0.5f});
    // The border's share of the atlas does not depend on `b`: when the drawn border is squeezed,
    // the same texels are shown smaller.
    float bu = s.info.border * tw, bv = s.info.border * th;
    // The cuts of a 3 x 3 grid. A 200 x 40 button at the origin whose border would be 30 gets b =
    // 20, so xs is 0, 20, 180, 200 and ys is 40, 20, 20, 0. The middle row then has no height and
    // is skipped below, leaving six quads.
    const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
    const float ys[4] = {r.y + r.height, r.y + r.height - b, r.y + b, r.y};  // top to bottom
    const float us[4] = {u0, u0 + bu, u1 - bu, u1};
    const float vs[4] = {v0, v0 + bv, v1 - bv, v1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j] <= ys[j + 1]) continue;
            // quad() takes the bottom edge first: v1 at y0.
            quad(xs[i], ys[j + 1], xs[i + 1], ys[j], us[i], vs[j], us[i + 1], vs[j + 1], c);
        }
}

void UiRenderer::text(const Rect& r, const std::string& s, float px, Color c, TextAnchor alignment) {
    if (s.empty() || c.a <= 0.f || px < 1.f || font_.empty()) return;
    decoded_ = decodeUtf8(s);
    layoutText(font_, decoded_, px, r, alignment, placed_);
    const float k = px / UiFont::kBaseSize;
    // An outline in the opposite brightness keeps any colour readable over the world.
    float lum = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    // White text has brightness 1 and gets the dark outline; pure blue has 0.114 and gets the
    // white one. Both alphas follow the text's, so the outline fades along with it.
    Color outline = lum > 0.5f ? Color{0.08f, 0.07f, 0.12f, 0.85f * c.a} : Color{1.f, 1.f, 1.f, 0.75f * c.a};
    // 7.5 % of the font size: 3 px at size 40, held at 1 px for small text and at 5 px for large.
    float outlinePx = std::clamp(px * 0.075f, 1.f, 5.f);
    const float tw = 1.f / static_cast<float>(spriteW_), th = 1.f / static_cast<float>(spriteH_);
    for (const PlacedGlyph& p : placed_) {
        const GlyphEntry* g = glyph(p.glyph);
        if (!g || g->rect.w == 0) continue;
        // The glyph's offsets and size are in base-size pixels, hence the factor k. `yoff` counts
        // downward from the baseline, so -30 at k = 0.5 puts the top 15 px above it.
        float x0 = p.x + static_cast<float>(g->xoff) * k;
        float top = p.baseline - static_cast<float>(g->yoff) * k;
        float x1 = x0 + static_cast<float>(g->rect.w) * k;
        float bottom = top - static_cast<float>(g->rect.h) * k;
        size_t first = vertices_.size();
        quad(x0, bottom, x1, top, static_cast<float>(g->rect.x) * tw, static_cast<float>(g->rect.y) * th,
             static_cast<float>(g->rect.x + g->rect.w) * tw, static_cast<float>(g->rect.y + g->rect.h) * th,
             c);
        // Completes the vertices quad() has just added. A positive `pxPerBase` is what switches
        // the shader to glyphs, and it converts distances to screen pixels, so edges stay about
        // one pixel soft at any size.
        for (size_t i = first; i < vertices_.size(); ++i) {
            Vertex& v = vertices_[i];
            v.outline[0] = byte(outline.r), v.outline[1] = byte(outline.g), v.outline[2] = byte(outline.b);
            v.outline[3] = byte(outline.a);
            v.pxPerBase = k;
            v.outlinePx = outlinePx;
        }
    }
}

void UiRenderer::draw(platform::Scene& scene, int width, int height) {
    drawCalls_ = 0;
    quads_ = 0;
    if (!prepared_) prepare(scene, width, height);
    prepared_ = false;
    atlasReset_ = false;
    finishJobs();
    if (!ready_ || width <= 0 || height <= 0) return;
    // An atlas that grew or started over lost what earlier frames put there: what this frame
    // shows is made again (at most twice: a frame that fills even a fresh atlas shows the rest
    // as tint colours).
    for (int again = 0; atlasReset_ && again < 2; ++again) {
        atlasReset_ = false;
        gatherNeeds(scene);
        startJobs();
        finishJobs();
    }
    vertices_.clear();
    shadeFirst_ = shadeEnd_ = 0;
    for (size_t i = 0; i < tree_.elements().size(); ++i) {
        const platform::UiElement& e = tree_.elements()[i];
        if (e.alpha <= 0.f) continue;
        if (static_cast<int>(i) == shadeIndex_) {
            shadeFirst_ = vertices_.size();
            shadeMesh();
            shadeEnd_ = vertices_.size();
            continue;
        }
        if (auto* img = e.object->getComponent<platform::Image>()) {
            if (!img->destroyed()) {
                Color c = img->color;
                c.a *= e.alpha;
                image(e.rect, img->sprite.name, c, e.scale);
            }
        }
        if (auto* t = e.object->getComponent<platform::Text>()) {
            if (!t->destroyed()) {
                Color c = t->color;
                c.a *= e.alpha;
                text(e.rect, t->text, static_cast<float>(t->fontSize) * e.scale, c, t->alignment);
            }
        }
    }
    // The immediate-mode labels, on top of every canvas; their rectangles count from the top.
    auto& gui = scene.service<platform::Gui>();
    for (const platform::GuiLabel& l : gui.labels()) {
        Rect r{l.rect.x, static_cast<float>(height) - l.rect.y - l.rect.height, l.rect.width, l.rect.height};
        float px = l.style.fontSize > 0 ? static_cast<float>(l.style.fontSize) : 14.f;
        text(r, l.text, px, l.style.textColor, l.style.alignment);
    }
    submit(width, height);
    shadeFirst_ = shadeEnd_ = 0;
    shadeIndex_ = -1;
}

// Draws without a scene, so its glyphs may not have been prepared and are then made on the spot by
// glyph(). Pending jobs are finished first, since storing them may reset the atlas.
void UiRenderer::drawNotice(const std::string& notice, int width, int height) {
    finishJobs();
    if (!ready_ || width <= 0 || height <= 0) return;
    vertices_.clear();
    const Rect all{0.f, 0.f, static_cast<float>(width), static_cast<float>(height)};
    // An empty name gives a plain rectangle; partly transparent, it dims what is already on screen
    // behind the notice.
    image(all, {}, Color{0.04f, 0.07f, 0.13f, 0.55f}, 1.f);
    // A tenth of the shorter side, at least 24 px: 108 px in a 1920 x 1080 window.
    const float px = std::max(24.f, static_cast<float>(std::min(width, height)) * 0.1f);
    text(all, notice, px, Color::white(), TextAnchor::MiddleCenter);
    submit(width, height);
}

platform::Rect UiRenderer::bannerStrip(float width, float stripHeight) const {
    // The x extents of the buttons that reach into the bottom band, a little wider than drawn; a
    // tap target as large as the screen (the title's) is pressed anywhere and is left out.
    const float margin = stripHeight * 0.15f;
    std::vector<std::pair<float, float>> taken;
    for (const platform::UiElement& e : tree_.elements()) {
        if (!e.object->getComponent<platform::Button>() || e.rect.y > stripHeight + margin) continue;
        if (e.rect.width * e.rect.height > 0.5f * width * (e.rect.y + e.rect.height)) continue;
        taken.emplace_back(e.rect.x - margin, e.rect.x + e.rect.width + margin);
    }
    std::sort(taken.begin(), taken.end());
    float bestFrom = 0.f, bestTo = 0.f, from = 0.f;
    for (const auto& [lo, hi] : taken) {
        if (lo - from > bestTo - bestFrom) bestFrom = from, bestTo = lo;
        from = std::max(from, hi);
    }
    if (width - from > bestTo - bestFrom) bestFrom = from, bestTo = width;
    bestFrom = std::clamp(bestFrom, 0.f, width);
    bestTo = std::clamp(bestTo, bestFrom, width);
    return {bestFrom, 0.f, bestTo - bestFrom, stripHeight};
}

void UiRenderer::drawBanner(const std::string& notice, int width, int height) {
    finishJobs();
    if (!ready_ || width <= 0 || height <= 0 || notice.empty()) return;
    vertices_.clear();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float px = std::clamp(std::min(w, h) * 0.032f, 13.f, 28.f);
    const float stripHeight = px * 3.f;  // room for a second line when the text wraps
    // At the bottom: the lives, the coins and the score stay in sight at the top. It covers no
    // button the screens just drew: the strip takes the widest stretch of the bottom between them.
    const Rect strip = bannerStrip(w, stripHeight);
    image(strip, {}, Color{0.10f, 0.05f, 0.04f, 0.80f}, 1.f);
    const Rect inner{strip.x + px, strip.y, strip.width - 2.f * px, stripHeight};
    text(inner, notice, px, Color{1.f, 0.93f, 0.80f, 1.f}, TextAnchor::MiddleCenter);
    submit(width, height);
}

// Returns whether it drew. It uses nothing but the white block that init() put in the atlas, so it
// does not wait for the workers and can run while they paint.
bool UiRenderer::drawBackdrop(const Color& top, const Color& horizon, int width, int height) {
    if (!ready_ || width <= 0 || height <= 0) return false;
    vertices_.clear();
    // Bands whose colours follow a smoothstep from the horizon up; within a band the colour runs
    // linearly, which at this many bands stays within a level of 8-bit colour of the curve.
    constexpr int kBands = 24;
    const auto [u, v] = whiteUv();
    auto at = [&](int band, float& y, uint8_t(&rgba)[4]) {
        // h is the height as a fraction and k the smoothstep of it: band 6 has h = 0.25 and k =
        // 0.15625, band 12 has 0.5 for both.
        const float h = static_cast<float>(band) / kBands, k = h * h * (3.f - 2.f * h);
        y = h * static_cast<float>(height);
        rgba[0] = byte(horizon.r + (top.r - horizon.r) * k);
        rgba[1] = byte(horizon.g + (top.g - horizon.g) * k);
        rgba[2] = byte(horizon.b + (top.b - horizon.b) * k);
        rgba[3] = 255;
    };
    Vertex lo{}, hi{};
    lo.u = hi.u = u;
    lo.v = hi.v = v;
    at(0, lo.y, lo.color);
    for (int band = 1; band <= kBands; ++band) {
        at(band, hi.y, hi.color);
        Vertex a = lo, b = lo, c = hi, d = hi;
        a.x = d.x = 0.f;
        b.x = c.x = static_cast<float>(width);
        vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
        // The next band starts from the very same edge and colour, so no gap or step can appear
        // between bands.
        lo = hi;
    }
    submit(width, height);
    return true;
}

void UiRenderer::shadeMesh() {
    // Fine enough that the gradient's corners follow its circles to within a level of colour.
    constexpr int kCells = 16;
    auto corner = [&](int i, int j) {
        const float fx = static_cast<float>(i) / kCells, fy = static_cast<float>(j) / kCells;
        const float d = std::hypot((fx - 0.5f) * shade_.size, (fy - 0.5f) * shade_.size) / shade_.radius;
        const float t = std::clamp(d, 0.f, 1.f);
        Vertex v{};
        v.x = shadeRect_.x + fx * shadeRect_.width;
        v.y = shadeRect_.y + fy * shadeRect_.height;
        for (int c = 0; c < 4; ++c)
            v.color[c] = byte(shade_.inner[c] + (shade_.outer[c] - shade_.inner[c]) * t);
        return v;
    };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const Vertex a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                         d = corner(i, j + 1);
            vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
        }
}

void UiRenderer::submit(int width, int height) {
    if (vertices_.empty()) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(viewportLoc_, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, spriteTex_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    // What lies under the shade, the shade, what lies over it.
    auto run = [&](size_t first, size_t end) {
        if (end <= first) return;
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
        ++drawCalls_;
    };
    if (shadeEnd_ > shadeFirst_) {
        run(0, shadeFirst_);
        glUseProgram(flatProgram_);
        glUniform2f(flatViewportLoc_, static_cast<float>(width), static_cast<float>(height));
        run(shadeFirst_, shadeEnd_);
        glUseProgram(program_);
        run(shadeEnd_, vertices_.size());
    } else {
        run(0, vertices_.size());
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

}  // namespace gl
