#include "WaylandBackends.h"

#include "typing/TypingEnvironment.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <memory>

void installWaylandBackends(std::function<void(const QString& reason)> notice)
{
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    TypingEnvironment::setLiveProvider([connection, notice] {
        return makeWaylandTypingEnvironment(connection, notice);
    });
}
