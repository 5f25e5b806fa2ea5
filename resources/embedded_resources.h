// The program's bitmap and icon resources, embedded as PNG bytes.
//
// Every PNG in resources/ is compiled into the program. A bitmap resource is
// one image (a strip of equal cells where the program uses it as one); an icon
// resource may have several square sizes. The bytes are 8-bit RGBA PNG with
// straight alpha; decoding them is the platform layer's job.
#pragma once

struct EmbeddedResource {
    int id;                     // resource number the program asks for
    int size;                   // bytes of PNG data
    const unsigned char* data;  // static storage, never freed
    int pixelSize;              // square size of an icon variant; 0 for a bitmap
};

// The bitmap resource with this id, or null when there is none.
const EmbeddedResource* findBitmapResource(int id);

// The variant of icon resource id whose size is nearest to pixelSize (on a tie
// the larger one, which scales down better), or null when the icon is missing.
const EmbeddedResource* findIconResource(int id, int pixelSize);
