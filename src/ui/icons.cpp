#include "ui/icons.h"

#include <QtGlobal>

// Resources compiled into a static library are registered by hand, once.
static void registerIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace vx20::ui {

void loadIconResources() {
    static const bool loaded = [] {
        registerIconResources();
        return true;
    }();
    (void)loaded;
}

}  // namespace vx20::ui

namespace vx20::ui {

QString iconPath(const char* name) {
    return QStringLiteral(":/icons/%1.svg").arg(QString::fromUtf8(name));
}

}  // namespace vx20::ui
