#pragma once

#include <xcb/xcb.h>

// The X server's atom of that name, made if it does not exist yet; NONE
// when the server does not answer.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);
