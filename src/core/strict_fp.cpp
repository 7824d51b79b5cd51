// The library's own check of its floating-point settings, made even when no file of it includes
// the generator's header.
#include "core/strict_fp.h"
