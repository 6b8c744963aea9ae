#pragma once

#include <QString>
#include <QVariantList>
#include <vector>

#include "imports/clsCampo.h"

namespace tabrivo {

class Ligacao;

// A statement with its values bound to the "?" placeholders.
struct ComandoLigado {
  QString sql;
  QVariantList valores;
};

// One row of one table: the columns to write and the key columns that find the row.
// Column names are compared without regard to letter case; a later Add of a name takes the
// earlier one's place, with its own value, type and letter case.
class clsQuery {
 public:
  void tabela(const QString& nome) { tabela_ = nome; }
  const QString& NomeTabela() const { return tabela_; }

  void Add(const QString& campo, const QVariant& valor, qint32 tipo);
  void AddChave(const QString& campo, const QVariant& valor, qint32 tipo);
  bool Existe_campo(const QString& campo) const;
  bool Existe_campo_chave(const QString& campo) const;

  const std::vector<clsCampo>& Campos() const { return campos_; }
  const std::vector<clsCampo>& Chaves() const { return chaves_; }

  // The statements as text, values written as literals (logs and tests).
  QString insert_sql() const;
  QString update_sql() const;

  // The same statements with the names quoted and every value bound: what is sent to the
  // product database. An update without key columns is refused (it would reach every row).
  ComandoLigado Insert() const;
  ComandoLigado Update() const;
  ComandoLigado Contagem() const;

  // True when the key columns find at least one row.
  bool Existe(Ligacao& ligacao) const;

 private:
  static void Juntar(std::vector<clsCampo>& lista, const QString& campo, const QVariant& valor, qint32 tipo);
  QString CondicaoLigada(QVariantList& valores) const;

  QString tabela_;
  std::vector<clsCampo> campos_;
  std::vector<clsCampo> chaves_;
};

}  // namespace tabrivo
