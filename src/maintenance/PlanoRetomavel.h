#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"

// The bookkeeping of a run that can be stopped anywhere and continued: its work tables are
// filled under "_novo" names and renamed into place in one statement (so the main table
// exists only with a whole plan beside it), a state table records which parts have been
// committed, rows are marked done in groups, and a plan found at the start is continued,
// dropped or kept by one rule.
namespace tabrivo {

// What to do with the plan of an interrupted run: ask, continue it, or drop it and plan anew.
enum class AnteriorPlano { Perguntar, Continuar, Recomecar };

class PlanoRetomavel {
 public:
  // principal: the table whose presence means a plan is there; outras: the other work
  // tables; estado: the state table (passo varchar(20) primary key, feito int).
  PlanoRetomavel(Ligacao& ligacao, QString principal, QStringList outras, QString estado);

  static const QString kSufixoNovo;

  bool Existe() const;
  bool TemEstado() const;
  // The value recorded for a step; seNaoHouver when the state table or the step is missing.
  int Valor(const QString& passo, int seNaoHouver = 0) const;
  bool Feito(const QString& passo) const { return Valor(passo) == 1; }
  // Records a step's value (inside the caller's transaction, when it holds one).
  void Registar(const QString& passo, int valor);

  // Drops every work table (with the suffix: those of a plan being made).
  void Apagar(const QString& sufixo = QString());
  // Before a new plan is made: what a run stopped while making one, or between its last
  // drops, left behind would block the rename.
  void PrepararNovo();
  // The quoted name under which a work table is filled.
  QString Novo(const QString& tabela) const;
  // The state table under its "_novo" name, with its steps.
  void CriarEstadoNovo(const std::vector<std::pair<QString, int>>& passos);
  // The state table of a plan made by an earlier version, which had none.
  void CriarEstado(const std::vector<std::pair<QString, int>>& passos);
  // Every "_novo" table into place, in one statement.
  void Publicar();

 private:
  void CriarEstadoComo(const QString& nome, const std::vector<std::pair<QString, int>>& passos);
  QStringList Todas() const;

  Ligacao& l_;
  QString principal_;
  QStringList outras_;
  QString estado_;
};

// Marks rows of a work table done in groups (one statement per group): after a stop, at most
// the steps since the last group are repeated, so each step must be safe to repeat.
class MarcasEmGrupo {
 public:
  // "update <tabela> set <marca> where <chave> in (...)".
  MarcasEmGrupo(Ligacao& ligacao, QString tabela, QString marca, QString chave, int porGrupo = 500);
  ~MarcasEmGrupo() = default;
  void Marcar(const QVariant& chave);
  void Gravar();

 private:
  Ligacao& l_;
  QString tabela_, marca_, chave_;
  int porGrupo_;
  QVariantList pendentes_;
};

// Sim continues, Não starts again, anything else stops.
enum class DecisaoPlano { Continuar, Recomecar, Parar };

// What to do with a plan found at the start: the request, or the person's answer to
// `pergunta`. Starting again is refused (recusa shown, Parar) when semRecomeco says so: once
// the database part of a plan is committed and steps remain, dropping the plan would lose
// the way to the folders still under their old names.
DecisaoPlano DecidirPlanoAnterior(Interacao& interacao, AnteriorPlano pedido, const QString& pergunta,
                                  Botoes botoes, const std::function<bool()>& semRecomeco,
                                  const QString& recusa);

}  // namespace tabrivo
