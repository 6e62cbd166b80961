#pragma once

#include <QString>

class QApplication;

namespace VisualStyle {

// The program's look, "Iceberg Classico": a style sheet shipped in the program folder.
QString fileName();

// Applies the style found in FOLDER to the application. Throws OrvaError naming the file when
// it is missing, unreadable or empty; the application then keeps its default look.
void apply(QApplication &app, const QString &folder);

} // namespace VisualStyle
