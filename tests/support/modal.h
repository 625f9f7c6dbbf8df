#pragma once

#include <functional>

class QWidget;

// Runs `action` on the next modal window that opens (checked every few milliseconds, for up to
// five seconds), so a test can fill in and close a dialog started with exec().
void WhenModal(std::function<void(QWidget*)> action);

// The modal's child of type T with this object name or text.
