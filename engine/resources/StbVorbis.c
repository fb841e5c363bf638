/* The stb_vorbis decoder compiled once into the program (libstb-dev ships it
   as a single header holding the implementation). */
#include "stb_vorbis.h"
