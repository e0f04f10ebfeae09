// The one home of the stb libraries' implementations that the renderers and the window use:
// TrueType fonts and PNG writing.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
