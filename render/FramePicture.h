// FramePicture: one saved picture of the viewport, for the frame cache. The
// cache decides when a frame's opening repeats; the picture is where its
// pixels are kept and put back. Each renderer that can keep such a picture on
// its own context implements this. Main thread only, with that context current.
#pragma once

class FramePicture {
public:
    virtual ~FramePicture() = default;

    // Copies the current viewport's pixels into the picture; false (and the
    // old picture gone) when the viewport is larger than a texture can be.
    virtual bool Save() = 0;
    // Draws the saved picture over the viewport texel for pixel: nearest
    // texels, no blending, tests or lighting; every renderer state it touches
    // is as it was afterwards.
    virtual void PutBack() = 0;
    // Frees what Save made; the next Save starts afresh. Called at Shutdown
    // while the context is still current.
    virtual void Release() = 0;
    // The context went away with the picture's texture: forgets its name
    // without deleting it; the next Save starts afresh on the new context.
    virtual void Forget() = 0;
};
