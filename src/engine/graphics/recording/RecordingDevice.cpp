/*
 * Appends a RecordedCall to calls for each device call instead of drawing. Resources a call refers
 * to mostly pass through Use, which counts the uploads a drawing device would need. The target set
 * last is kept by name in target_ and stamped on the clears and draws that follow, while blits and
 * pixel reads name their own.
 */
#include "engine/graphics/recording/RecordingDevice.h"

#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {

namespace {
RecordedCall Call(RecordedCall::Kind kind) {
    RecordedCall c;
    c.kind = kind;
    return c;
}
// try_emplace leaves an existing name alone, so the sheet resolved first wins.
void Resolve(std::map<std::string, PropertyValue>& out, const PropertySheet& sheet) {
    for (const auto& [id, v] : sheet.values()) out.try_emplace(PropertyName(id), v);
}
}  // namespace

// Takes the resource over if another device holds it, then counts an upload when its version
// differs from the uploaded one. Drawing an unchanged mesh again adds nothing.
void RecordingDevice::Use(const GpuResource& r) {
    if (r.device() != this) {
        r.ReleaseGpu();  // a copy on another device goes
        Adopt(r, nextHandle_++);
    }
    if (r.uploadedVersion() != r.version()) {
        r.MarkUploaded();
        ++uploads;
    }
}

void RecordingDevice::BeginFrame(int width, int height) {
    GraphicsDevice::BeginFrame(width, height);
    calls.push_back(Call(RecordedCall::Kind::BeginFrame));
}

void RecordingDevice::EndFrame() { calls.push_back(Call(RecordedCall::Kind::EndFrame)); }

void RecordingDevice::SetRenderTarget(const RenderTexture* target) {
    if (target) Use(*target);
    target_ = target ? target->name() : "frame";
    RecordedCall c = Call(RecordedCall::Kind::SetRenderTarget);
    c.target = target_;
    calls.push_back(std::move(c));
}

void RecordingDevice::SetRenderTargets(std::span<const RenderTexture* const> colors, const RenderTexture* depth) {
    std::string name;
    for (const RenderTexture* t : colors) {
        if (t) Use(*t);
        // Colours A and null with depth D give "A+frame depth D".
        name += (name.empty() ? "" : "+") + (t ? t->name() : std::string("frame"));
    }
    if (depth) {
        Use(*depth);
        name += " depth " + depth->name();
    }
    target_ = name;
    RecordedCall c = Call(RecordedCall::Kind::SetRenderTarget);
    c.target = target_;
    calls.push_back(std::move(c));
}

void RecordingDevice::Clear(bool color, bool depth, const Color& col) {
    RecordedCall c = Call(RecordedCall::Kind::Clear);
    c.clearColorBuffer = color;
    c.clearDepth = depth;
    c.clearColor = col;
    c.target = target_;
    calls.push_back(std::move(c));
}

void RecordingDevice::Draw(const DrawCall& d) {
    // A draw without a mesh or material leaves no record and uploads nothing.
    if (!d.mesh || !d.material) return;
    // An argument buffer takes precedence, so a call that also has instances is still recorded as
    // indirect.
    RecordedCall c = Call(d.arguments ? RecordedCall::Kind::DrawIndirect
                          : d.instances.empty() ? RecordedCall::Kind::Draw : RecordedCall::Kind::DrawInstanced);
    Use(*d.mesh);
    c.mesh = d.mesh->name();
    c.subMesh = d.subMesh;
    const auto& shader = d.material->shader();
    c.shader = shader->name();
    c.material = d.material->name();
    c.keywords = shader->VariantKeywords(d.material->keywords());
    c.pass = d.pass;
    c.target = target_;
    c.matrix = d.objectToWorld;
    c.invertCulling = invertCulling();
    c.instances.assign(d.instances.begin(), d.instances.end());
    c.instanceCount = d.instances.empty() ? 1 : static_cast<int>(d.instances.size());
    if (d.arguments) {
        Use(*d.arguments);
        // The second 32-bit word of indirect arguments is the instance count, hence the 4: an
        // argumentsOffset of 20 reads byte 24. It replaces the count taken from the instances
        // above.
        c.instanceCount = static_cast<int>(d.arguments->Read<std::uint32_t>(static_cast<std::size_t>(d.argumentsOffset) + 4));
    }
    // The order sets the priority: a value in the draw's own set hides the material's, which hides
    // the global one.
    if (d.properties) Resolve(c.properties, d.properties->properties());
    Resolve(c.properties, d.material->properties());
    Resolve(c.properties, Shader::Globals());
    // Runs on the merged result, so a material texture hidden by the draw's own set is not counted
    // as used by this draw.
    for (const auto& [name, v] : c.properties) {
        if (auto* t = std::get_if<std::shared_ptr<Texture>>(&v); t && *t) Use(**t);
        if (auto* b = std::get_if<std::shared_ptr<GraphicsBuffer>>(&v); b && *b) Use(**b);
    }
    calls.push_back(std::move(c));
}

void RecordingDevice::Blit(const Texture* source, const RenderTexture* target, const Material* material, int pass) {
    if (source) Use(*source);
    if (target) Use(*target);
    // target_ stays as it was, so draws after a blit still carry the target set before it.
    RecordedCall c = Call(RecordedCall::Kind::Blit);
    c.shader = material ? material->shader()->name() : "copy";
    c.material = material ? material->name() : "";
    c.pass = pass;
    c.target = target ? target->name() : "frame";
    calls.push_back(std::move(c));
}

// Gives false and leaves the output texture untouched, as there are no pixels to read.
bool RecordingDevice::ReadPixels(const RenderTexture* source, Texture2D&) {
    RecordedCall c = Call(RecordedCall::Kind::ReadPixels);
    c.target = source ? source->name() : "frame";
    calls.push_back(std::move(c));
    return false;
}

// The pointers lead into calls, so recording another call or clearing the list can leave them
// dangling.
std::vector<const RecordedCall*> RecordingDevice::Draws() const {
    std::vector<const RecordedCall*> out;
    for (const auto& c : calls)
        if (c.kind == RecordedCall::Kind::Draw || c.kind == RecordedCall::Kind::DrawInstanced ||
            c.kind == RecordedCall::Kind::DrawIndirect)
            out.push_back(&c);
    return out;
}

}  // namespace kz9::engine
