#pragma once

#include <QString>
#include <exception>
#include <string>

namespace tabrivo {

// Number of the program's own errors; database and driver errors keep their own number.
inline constexpr long ErroPrograma = 9000;

// The one error type of the program: a number and a description, shown as it stands
// by the handler that started the work (window button, command of tabrivoctl).
class ErroTabrivo : public std::exception {
 public:
  explicit ErroTabrivo(QString descricao, long numero = ErroPrograma)
      : numero_(numero), descricao_(std::move(descricao)), utf8_(descricao_.toStdString()) {}

  long Numero() const noexcept { return numero_; }
  const QString& Descricao() const noexcept { return descricao_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  long numero_;
  QString descricao_;
  std::string utf8_;
};

}  // namespace tabrivo
