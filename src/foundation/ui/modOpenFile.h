#pragma once

#include <QString>
#include <QWidget>

namespace tabrivo {

// Open (abrir) or Save As dialog. filtro in Qt's form ("XML (*.xml);;Todos (*)");
// indiceFiltro counts from 1. Returns the chosen path, or a null text when cancelled.
QString DialogoFicheiro(const QString& pastaInicial, const QString& filtro, int indiceFiltro,
                        const QString& extensaoOmissao, const QString& nomeFicheiro, const QString& titulo,
                        QWidget* janela, bool abrir);

// The folder browser, titled "Choose folder". The chosen folder, or the empty text when
// cancelled.
QString EscolherPasta(QWidget* janela = nullptr);

// "Save As" for the XML export: filter XML (*.xml), asks before overwriting. The chosen
// path or the empty text.
QString DialogoGuardarXML(QWidget* janela = nullptr);

}  // namespace tabrivo
