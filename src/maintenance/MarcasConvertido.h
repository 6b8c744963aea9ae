#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "foundation/modADO.h"

namespace tabrivo {

// Marks rows of a plan table converted ("Convertido=1") in groups: a step's code is
// handed over once the step is done, and each full group is marked with one statement.
// The statements run on a second connection to the same database, so a pass over
// thousands of folders does not wait for the database between groups; a group handed
// over is marked after the steps that follow it have begun. After a stop, the groups not
// yet marked are done again, as after any stop between two groups. Without a second
// connection the groups are marked on the caller's connection as they fill.
class MarcasConvertido {
 public:
  MarcasConvertido(Ligacao& ligacao, const QString& tabela, const QString& campo, int porGrupo);
  // Waits for the groups handed over; an error of theirs is dropped (the caller's own
  // error, if any, goes on).
  ~MarcasConvertido();
  MarcasConvertido(const MarcasConvertido&) = delete;
  MarcasConvertido& operator=(const MarcasConvertido&) = delete;

  // The step of the row whose campo holds chave is done. Raises the error of an earlier
  // group that failed.
  void Acrescentar(const QVariant& chave);
  // Marks what is left and waits until every group is marked; raises the error of a
  // group that failed.
  void Terminar();

 private:
  struct Fundo;
  void Entregar();
  void Marcar(Ligacao& ligacao, const QVariantList& chaves) const;

  Ligacao& ligacao_;
  const QString tabela_, campo_;
  const int porGrupo_;
  QVariantList grupo_;
  std::unique_ptr<Fundo> fundo_;
};

}  // namespace tabrivo
