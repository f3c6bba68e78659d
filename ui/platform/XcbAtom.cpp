/*
 * Asks the X server for the number of a name and blocks until the answer comes.
 */
#include "ui/platform/XcbAtom.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // The reply belongs to the caller; free also takes the null of a failed request.
    std::free(reply);
    return atom;
}
