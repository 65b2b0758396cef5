#pragma once

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QString>

#include <utility>
#include <vector>

// An AT-SPI list of objects (its "a(so)" type), as pairs of their bus name and object path.
inline std::vector<std::pair<QString, QString>> AtSpiObjects(const QDBusArgument& list) {
    std::vector<std::pair<QString, QString>> objects;
    list.beginArray();
    while (!list.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        list.beginStructure();
        list >> bus >> path;
        list.endStructure();
        objects.emplace_back(bus, path.path());
    }
    list.endArray();
    return objects;
}
