#pragma once

#include <QString>

namespace tabrivo {

class Interacao;

// The database connection settings, plain text in memory, scrambled in section BD of the
// settings file. No validation: a port is any text, an empty server stays empty.
class clsLigacaoBD {
 public:
  clsLigacaoBD();  // the built-in defaults

  const QString& Servidor() const { return servidor_; }
  const QString& Basedados() const { return basedados_; }
  const QString& Utilizador() const { return utilizador_; }
  const QString& Password() const { return password_; }
  const QString& Porta() const { return porta_; }
  const QString& CaminhoCentral() const { return caminhoCentral_; }

  void setServidor(const QString& v) { servidor_ = v; }
  void setBasedados(const QString& v) { basedados_ = v; }
  void setUtilizador(const QString& v) { utilizador_ = v; }
  void setPassword(const QString& v) { password_ = v; }
  void setPorta(const QString& v) { porta_ = v; }
  void setCaminhoCentral(const QString& v) { caminhoCentral_ = v; }

  // Each key found in section BD replaces its property; a missing key keeps the current value.
  void ReadFromINI(const QString& ficheiro);
  void ReadFromINI();  // from FicheiroIni
  // Raises ErroTabrivo naming the first value that the settings file's code page
  // (Windows-1252) cannot hold: stored, it would come back altered.
  void VerificarCodigoPagina() const;
  // Writes all six keys, scrambled, after VerificarCodigoPagina (which raises before any
  // key is written). A write failure is reported to aviso (when given).
  void WriteToINI(const QString& ficheiro, Interacao* aviso = nullptr) const;
  void WriteToINI(Interacao* aviso = nullptr) const;  // to FicheiroIni

 private:
  QString servidor_, basedados_, utilizador_, password_, porta_, caminhoCentral_;
};

// The single connection-settings object of the program, created on first use.
clsLigacaoBD& LigacaoBD();

}  // namespace tabrivo
