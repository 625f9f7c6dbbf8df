#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

// The child of `parent`, at any depth, of type T with this object name: how a test reaches the
// controls a page keeps to itself. The test fails (and gets nullptr) when there is none.
template <class T>
T* Named(const QObject* parent, const char* name) {
    T* child = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!child) ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
    return child;
}
