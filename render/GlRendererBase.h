// GlRendererBase: what the OpenGL 1.1 renderer and the OpenGL ES 2.0 renderer
// do alike, with the calls both APIs have. It owns the font and screen
// images, places the frame in the window (keep-aspect and its black bars),
// names textures and hands their texels over before the first draw that can
// sample them, and clips read-back regions. A derived renderer keeps its own
// drawing state and says how it stores texels and switches texturing.
// Main thread only, with the renderer's GL context current.
#pragma once

#include <cstdint>
#include <vector>

#include "render/ClearArea.h"
#include "render/Renderer.h"

class Image;

class GlRendererBase : public Renderer {
public:
    int32_t width = 0;  // drawable size given to Init
    int32_t height = 0;
    Image* fontImage = nullptr;    // 128 x 64 alpha image of the built-in font; owned
    Image* screenImage = nullptr;  // width x height RGB target of ReadPixels; owned
    bool keepAspect = false;       // frames keep 4:3 in the window (SetKeepAspect); off by default
    int32_t windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;  // SetViewport's
    int32_t frameX = 0, frameY = 0, frameWidth = 0,
            frameHeight = 0;  // the viewport frames are drawn in

    // On (the default), BindTexture gives a new image its texture name and
    // logs the upload at once but hands the texels to GL only before the
    // first draw while the texture is bound: the timeline binds large
    // pictures long before they show (the invisible-draw filter drops those
    // draws), and building their mipmap chains was the dearest part of the
    // first frame. Every pixel drawn is the same while an image's pixels stay
    // as they were at its first bind, which callers keep already: a texture
    // never followed its image. Off uploads at the first bind, as the plain
    // call stream does.
    bool texelsOnFirstDraw = true;

    // On (the default), a quad drawn in the overlay with a 32-bit image whose
    // middle is fully transparent (a border over the whole screen) is drawn
    // as the cells around that middle: the alpha test drops every fragment
    // whose texel has alpha 0, so leaving them out draws the same picture
    // without shading them. Off draws every quad whole.
    bool skipClearAreas = true;

    // Frees the two images; their textures go with the GL context.
    ~GlRendererBase() override;

    // Forgets every GL name (programs, buffers, textures: images' textureId
    // goes back to 0) but keeps what each texture was made from and the
    // drawing state. Between frames. Until DeviceRestored the renderer makes
    // no GL call: frames go on (the show does not wait for a context) and
    // draw nothing, while every state they set is kept as it would be on a
    // context, images bound for the first time among it; a read-back leaves
    // the screen image as it is.
    void DeviceLost() override;
    // Makes the derived renderer's objects and GL state again, the viewport,
    // and a texture for every image that had one or was bound while the
    // context was lost (with texelsOnFirstDraw, the texels of repeating ones
    // follow before their first draw, as at the first bind), and binds the
    // bound image's again. After a DeviceLost; without one, it forgets the
    // old names first. Names an image got while the context was gone
    // unnoticed are not trusted: every image gets a new one.
    bool DeviceRestored() override;

    void BindTexture(Image* image, int mode) override;
    void ResetState() override;
    void SetViewport(int x, int y, int width, int height, int unused) override;
    void SetKeepAspect(bool on) override;

    // Makes a texture from the image's pixels (24: mipmapped RGB, 32:
    // mipmapped RGBA, other: one-level alpha), stores its name in textureId
    // and logs it; repeat picks repeating over clamped coordinates. A texture
    // this renderer made for the image before is deleted. No pixels: nothing.
    //
    // The renderer remembers every image it made a texture for, to make it
    // again after a lost context: such an image must stay alive until its
    // texture is deleted (BindTexture mode -1, DeleteTexture) or until
    // Shutdown.
    void UploadTexture(Image* image, bool repeat);
    // Deletes the image's texture if it has one; textureId is left as it is.
    void DeleteTexture(Image* image);

protected:
    // The overlay space of Begin2D, whatever the window size.
    static constexpr float OVERLAY_WIDTH = 640.0f;
    static constexpr float OVERLAY_HEIGHT = 480.0f;
    static constexpr float FOV_DEGREES = 30.0f;
    static constexpr float NEAR_PLANE = 0.1f;
    static constexpr float FAR_PLANE = 400.0f;
    // Keep-aspect frames are 4:3, the shape of the overlay space.
    static constexpr float FRAME_ASPECT = 4.0f / 3.0f;
    static constexpr float CLEAR_COLOUR[4] = {0.365f, 0.49f, 0.7009375f, 1.0f};

    Image* boundImage_ = nullptr;  // the image of the last BindTexture, or null

    // Between DeviceLost and DeviceRestored (or Init): no GL call may be made.
    bool deviceLost() const { return deviceLost_; }

    // The part of Init both renderers share, after their own GL state: the
    // viewport and perspective for a w x h drawable, the font image and its
    // texture (left bound), and the screen image.
    void initViewAndImages(int w, int h);
    // Paints the window outside the frame black, when there is such a part.
    void clearBars();
    // The image's texels, if its texture still waits for them: before a draw
    // with it bound, and before ReadPixels writes over the screen image. The
    // texture bound before stays bound.
    void supplyTexels(Image* image);
    // Prepares a read of (x, y, w, h) into the screen image (w or h 0: the
    // drawable's width or height): cuts the region to the drawable, so the
    // packed rows never outgrow the width x height bytes the screen image
    // holds, and sizes the image to it. False when there is nothing to read
    // or no context to read it from; the screen image (or null) is then
    // ReadPixels' answer as it stands.
    bool prepareRead(int& x, int& y, int& w, int& h);

    // The pixels of `image` into the texture bound now, with its wrap and
    // filters: 24- and 32-bit images mipmapped (storeMipmaps), others as
    // one alpha level (storeAlpha).
    void storeTexels(Image* image, bool repeat);

    // How this API stores them: the whole mipmap chain of a colour image
    // (RGBA when `alpha`, else RGB), as GLU builds it; one level of an 8-bit
    // image that modulates only the alpha of what is drawn with it.
    virtual void storeMipmaps(Image* image, bool alpha) = 0;
    virtual void storeAlpha(Image* image) = 0;
    // The wrap mode of a texture that does not repeat.
    virtual int clampWrap() const = 0;
    // Switches texturing of the following draws on or off.
    virtual void setTexturing(bool on) = 0;

    // The derived renderer's part of DeviceLost: forget the names of its own
    // GL objects, keeping the state it draws with.
    virtual void forgetDeviceObjects() = 0;
    // Its part of DeviceRestored, first: its objects again and the GL state
    // it keeps (fixed switches, matrices, lights, colour, texturing on or
    // off); false when it cannot draw.
    virtual bool restoreDeviceObjects() = 0;
    // Forgets every texture (at Shutdown: they go with the context).
    void forgetTextures();

    // What the draws' placement is, told by the derived renderer's calls:
    // Begin2D and End2D; a matrix multiplied or loaded (SetMatrix: null in
    // the model-view leaves the overlay plain, anything else in the
    // model-view or projection does not; the texture matrix moves the
    // texels off their image unless it is loaded with identity); SetCamera
    // and SetPerspective.
    void noteOverlay(bool entered);
    void noteMatrix(const Matrix4* matrix, int mode);
    void notePlacementMoved();
    // The quad as the cells that can show anything (see ClearArea.h), for
    // the image bound now; 0 to draw it whole. Only in the plain overlay,
    // with the texture matrix at identity and skipClearAreas on; the alpha
    // test must be on with a reference above 0, as both renderers keep it
    // for every quad.
    int quadCells(Vec4 rect, Vec4 texOrigin, Vec4 texSize, QuadCell (&cells)[8]);

private:
    // A texture this renderer made, and what it was made from.
    struct NamedTexture {
        Image* image = nullptr;
        uint32_t name = 0;      // 0 while the context that held it is lost
        bool repeat = true;     // repeating, not clamped, coordinates
        bool awaiting = false;  // its texels are still to be handed over
        ClearArea clear;        // its fully transparent middle, if any
    };
    std::vector<NamedTexture> textures_;
    size_t awaiting_ = 0;         // textures with awaiting set
    bool deviceLost_ = false;     // between DeviceLost and DeviceRestored
    int32_t maxTextureSide_ = 0;  // the context's largest texture side
    bool plainOverlay_ = false;   // in Begin2D's space, its matrices untouched
    bool textureMoved_ = false;   // the texture matrix is not identity

    // A new texture name in textureId, logged as the upload, and remembered
    // with `repeat` and `awaiting`; false (nothing made) for an image
    // without pixels, or when the context gives no name.
    bool nameTexture(Image* image, bool repeat, bool awaiting);
    // While the context is lost: remembers the image (unless it is already)
    // to get a texture with the next context; false for an image without
    // pixels.
    bool awaitContext(Image* image, bool repeat);
    NamedTexture* namedTexture(uint32_t name);
};

// For the frame cache's pictures, with the calls both APIs have: the
// viewport they copy, false when it is empty or larger than the largest
// texture the context makes; and storage of w x h for the bound picture
// texture (`internalFormat` as the API takes it, `format` RGB or RGBA),
// sampled nearest with clamped coordinates (`clampWrap`), so that it is
// drawn back pixel for pixel.
bool pictureViewport(int (&viewport)[4]);
// Clears OpenGL's error flags, so that glGetError afterwards tells of the
// calls in between. A context that keeps reporting its loss is left so.
void clearGlErrors();
void allocatePictureTexture(int w, int h, int internalFormat, int format, int clampWrap);
