#pragma once

class QApplication;

// Russian number text and Qt's own dialogs and buttons in Russian.
void InitialiseApplication(QApplication& app);
