#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace tabrivo::teste {

// The control of that name in a window; a missing one fails the test.
template <class T>
T* Controlo(const QObject& janela, const char* nome) {
  T* c = janela.findChild<T*>(QString::fromLatin1(nome));
  if (!c) throw std::runtime_error(std::string("no control ") + nome);
  return c;
}

}  // namespace tabrivo::teste
