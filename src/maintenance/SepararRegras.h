#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

#include "foundation/modADO.h"

// Where each row goes when the clients of some managers leave for a database of their own.
// A row follows its client by its client code, or, without one, its process by its process
// code (contasc by "C" + client code, popups by tabela/chave, agenda entries with neither by
// their responsavel); lines follow their header; a row that holds no code at all stays
// in both databases. One rule per table gives two conditions on the source's row (alias t):
// whether the new database holds it, and whether it leaves the source. Each is true or
// false, never NULL, so every row ends in exactly one database or, without codes, in both.
namespace tabrivo::separar {

// A piece of SQL and the values its "?" bind, in order.
struct Sql {
  QString texto;
  QVariantList valores;

  Sql& operator<<(const QString& t) {
    texto += t;
    return *this;
  }
  Sql& operator<<(const Sql& s) {
    texto += s.texto;
    valores += s.valores;
    return *this;
  }
};

// The chosen clients and their processes, as selects of one column (codcliente,
// codprocesso), and the chosen managers.
struct Conjuntos {
  Sql clientes;
  Sql processos;
  QStringList gestores;
};

// The run's work tables as the sets.
Conjuntos ConjuntosDoPlano(const QString& tabelaClientes, const QString& tabelaProcessos,
                           const QStringList& gestores);
// The sets read straight from the source (a preview, which creates nothing).
Conjuntos ConjuntosDaOrigem(const QStringList& gestores);

struct RegraTabela {
  QString tabela;
  Sql novo;  // the row is in the new database
  Sql sai;   // the row leaves the source
};

// The rule of every base table of the connection's database except those in `excluir`
// (lower case): tables without codes are copied whole and stay.
std::vector<RegraTabela> RegrasSeparacao(Ligacao& origem, const Conjuntos& c, const QSet<QString>& excluir);

// The "?" list for the managers, bound.
Sql ListaGestores(const QStringList& gestores);

// The tables whose responsavel is rewritten after a cut, with the owning client's manager.
const QStringList& TabelasResponsavel();

}  // namespace tabrivo::separar
