// ResourceManager: creates each resource by kind, loads it, and owns it until
// process exit.
#include "engine/resources/Manager.h"

#include <new>

#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "engine/resources/Sound.h"
#include "engine/resources/Sprite.h"

// Load and AddCopy fill `items` in order and raise `count` only after storing, while the
// destructor deletes exactly the first `count` entries. Each resource lives in the global manager
// until process exit. Both adding paths call storageFull first, so `count` never passes
// `capacity`. Load stores the resource before calling its Load, so a failed load is still kept.
ResourceManager resourceManager;

namespace {

bool storageFull(const ResourceManager& manager) {
    // The array comes from nothrow new and may be null; null counts as full, so nothing is ever
    // written through it. With capacity 1000, count 1000 is full.
    if (manager.items != nullptr && manager.count < manager.capacity) return false;
    logMessage("Resource storage exceeded, try setting bigger MAX_RESOURCES in Manager!");
    return true;
}

}  // namespace

ResourceManager::ResourceManager()
    : items(new (std::nothrow) Resource*[MAX_RESOURCES]()), capacity(MAX_RESOURCES), count(0) {}

ResourceManager::~ResourceManager() {
    if (items != nullptr) {
        // Deleting through Resource* relies on its virtual destructor to reach Image, Mesh, Sprite
        // or Sound.
        for (int32_t i = 0; i < count; ++i) delete items[i];
    }
    delete[] items;
}

Resource* ResourceManager::Load(int32_t kind, const char* path) {
    // Storage is checked before the kind, so with full storage even an unknown kind logs the
    // storage message.
    if (storageFull(*this)) return nullptr;
    // A null path is replaced by the text "(null)", and that text is what the resource's Load
    // receives.
    const char* shown = path != nullptr ? path : "(null)";
    Resource* resource = nullptr;
    switch (kind) {
        case RES_IMAGE:
            logMessage("Loading image %s \n", shown);
            resource = new Image();
            break;
        case RES_MESH:
            logMessage("Loading mesh %s \n", shown);
            resource = new Mesh();
            break;
        case RES_SPRITE:
            logMessage("Loading sprite %s \n", shown);
            resource = new Sprite();
            break;
        case RES_SOUND:
            logMessage("Loading sound %s \n", shown);
            resource = new Sound();
            break;
        default:
            return nullptr;
    }
    items[count] = resource;
    // Load's result only chooses whether to log; the resource is counted and returned either way.
    if (!resource->Load(shown)) logMessage("Error: Cannot load %s! \n", shown);
    ++count;
    return resource;
}

Resource* ResourceManager::AddCopy(Resource* source) {
    if (storageFull(*this)) return nullptr;
    if (source == nullptr) return nullptr;
    Resource* copy = nullptr;
    switch (source->kind) {
        case RES_IMAGE:
            // The cast guards against a `kind` that does not match the object's real type. On a
            // mismatch, `copy` stays null and nothing is stored.
            if (auto* image = dynamic_cast<Image*>(source)) copy = new Image(*image);
            break;
        case RES_MESH:
            if (auto* mesh = dynamic_cast<Mesh*>(source)) copy = new Mesh(*mesh);
            break;
        case RES_SPRITE:
            if (auto* sprite = dynamic_cast<Sprite*>(source)) copy = new Sprite(*sprite);
            break;
        case RES_SOUND:
            if (auto* sound = dynamic_cast<Sound*>(source)) copy = new Sound(*sound);
            break;
        default:
            break;
    }
    if (copy == nullptr) return nullptr;
    items[count++] = copy;
    return copy;
}
