#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "maintenance/JuntarClientesInterno.h"

// Publishing: in one transaction, every merged row gets a new identifier after the target's
// highest, the links among merged rows follow those identifiers (a link to a row that was
// not merged is cleared: in the target it would point at an unrelated row), the copies go
// into the live tables, and the chosen managers that the target lacks come with their
// permissions and department memberships. A stop or a failure leaves the live tables as
// they were.

namespace tabrivo::juntarclientes::interno {

namespace {

QString Campo(const QStringList& campos, const QString& nome) {
  for (const QString& c : campos)
    if (c.compare(nome, Qt::CaseInsensitive) == 0) return c;
  return QString();
}

}  // namespace

void Juncao::CopiarGestores() {
  const QString adv = QStringLiteral("configadvogados");
  if (!TabelasOrigem().contains(adv) || !TabelasDestino().contains(adv)) return;
  const Colacao co = LerColacao(origem_, adv, QStringLiteral("Nome")), cd = LerColacao(l_, adv, QStringLiteral("Nome"));
  // The chosen managers that the target does not hold by name.
  QStringList novos;
  {
    Sql s;
    s << QStringLiteral("select distinct o.Nome from ") << Origem(adv) << QStringLiteral(" o where o.Nome in ")
      << separar::ListaGestores(p_.gestores) << QStringLiteral(" and not exists (select 1 from ") << CitarNome(adv)
      << QStringLiteral(" d where d.Nome = ") << ComoPlano(QStringLiteral("o.Nome"), co, cd) << QStringLiteral(")");
    QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
    while (q.next()) novos << Texto(q.value(0));
  }
  if (!novos.isEmpty()) {
    const QString id = Autoincremento(adv);
    QStringList colunas = ColunasComunsCitadas(origem_, adv, l_, adv);
    colunas.removeAll(CitarNome(id));
    Sql s;
    s << QStringLiteral("insert into ") << CitarNome(adv) << QStringLiteral(" (") << colunas.join(QStringLiteral(", "))
      << QStringLiteral(") select o.") << colunas.join(QStringLiteral(", o.")) << QStringLiteral(" from ") << Origem(adv)
      << QStringLiteral(" o where o.Nome in ") << separar::ListaGestores(novos);
    tabrivo::Executar(l_, s.texto, s.valores);
    Log(QStringLiteral("Gestores copiados: ") + novos.join(QStringLiteral(", ")));
    // Their permissions, on the target's identifier of the same person.
    const QString per = QStringLiteral("permissoes");
    if (TabelasOrigem().contains(per) && TabelasDestino().contains(per)) {
      QStringList cp = ColunasComunsCitadas(origem_, per, l_, per);
      cp.removeAll(CitarNome(Autoincremento(per)));
      cp.removeAll(QStringLiteral("`AdvogadoID`"));
      Sql p;
      p << QStringLiteral("insert into ") << CitarNome(per) << QStringLiteral(" (`AdvogadoID`")
        << (cp.isEmpty() ? QString() : QStringLiteral(", ") + cp.join(QStringLiteral(", ")))
        << QStringLiteral(") select d.ID") << (cp.isEmpty() ? QString() : QStringLiteral(", o.") + cp.join(QStringLiteral(", o.")))
        << QStringLiteral(" from ") << Origem(per) << QStringLiteral(" o join ") << Origem(adv)
        << QStringLiteral(" c on c.ID = o.AdvogadoID join ") << CitarNome(adv) << QStringLiteral(" d on d.Nome = ")
        << ComoPlano(QStringLiteral("c.Nome"), co, cd) << QStringLiteral(" where c.Nome in ")
        << separar::ListaGestores(novos);
      tabrivo::Executar(l_, p.texto, p.valores);
    }
  }
  // Department memberships of the chosen managers that the target does not have yet.
  const QString dep = QStringLiteral("departamentoslinhas");
  if (TabelasOrigem().contains(dep) && TabelasDestino().contains(dep)) {
    QStringList cd2 = ColunasComunsCitadas(origem_, dep, l_, dep);
    cd2.removeAll(CitarNome(Autoincremento(dep)));
    const QStringList campos = ListarColunas(l_, dep);
    const QString a = Campo(campos, QStringLiteral("Advogado")), d = Campo(campos, QStringLiteral("Departamento"));
    if (!a.isEmpty() && !d.isEmpty() && !cd2.isEmpty()) {
      const Colacao ca = LerColacao(origem_, dep, a), cda = LerColacao(l_, dep, a);
      const Colacao cb = LerColacao(origem_, dep, d), cdb = LerColacao(l_, dep, d);
      Sql s;
      s << QStringLiteral("insert into ") << CitarNome(dep) << QStringLiteral(" (") << cd2.join(QStringLiteral(", "))
        << QStringLiteral(") select o.") << cd2.join(QStringLiteral(", o.")) << QStringLiteral(" from ") << Origem(dep)
        << QStringLiteral(" o where o.") << CitarNome(a) << QStringLiteral(" in ") << separar::ListaGestores(p_.gestores)
        << QStringLiteral(" and not exists (select 1 from ") << CitarNome(dep) << QStringLiteral(" x where x.")
        << CitarNome(a) << QStringLiteral(" = ") << ComoPlano(QStringLiteral("o.") + CitarNome(a), ca, cda)
        << QStringLiteral(" and x.") << CitarNome(d) << QStringLiteral(" <=> ")
        << ComoPlano(QStringLiteral("o.") + CitarNome(d), cb, cdb) << QStringLiteral(")");
      tabrivo::Executar(l_, s.texto, s.valores);
    }
  }
}

bool Juncao::Publicar() {
  if (i_.Cancelado()) return false;
  Log(QStringLiteral("A passar informação..."));
  QStringList tabelas;
  for (const QString& t : TabelasJuntadas())
    if (TabelasDestino().contains(t) && ExisteTabela(l_, Copia(t))) tabelas << t;
  QHash<QString, QString> ids;  // table -> its identifier column, renumbered
  for (const QString& t : tabelas) {
    const QString id = Autoincremento(t);
    if (!id.isEmpty() && ExisteCampo(l_, Copia(t), kIdNovo)) ids.insert(t, id);
  }
  const qint64 total = tabelas.size() + 1;
  r_.tabelas.clear();
  qint64 n = 0;
  const bool feito = EmTransacao(l_, [&] {
    // Each table's highest identifier, read inside the transaction.
    QHash<QString, qint64> bases;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
      bases.insert(it.key(), ObterTotal(l_, QStringLiteral("coalesce(max(%1), 0)").arg(CitarNome(it.value())),
                                        CitarNome(it.key()))
                                 .toLongLong());
    for (const QString& t : tabelas) {
      i_.Progresso(QStringLiteral("A passar a tabela %1 (%2 de %3)").arg(t).arg(n + 1).arg(total), n, total);
      ++n;
      const QStringList colunas = ColunasComunsCitadas(l_, Copia(t), l_, t);
      if (colunas.isEmpty()) continue;
      // The identifier and the links take their table's highest plus the row's number.
      QStringList valores = colunas;
      QVariantList bind;
      for (qsizetype k = 0; k < colunas.size(); ++k) {
        if (ids.contains(t) && colunas[k] == CitarNome(ids.value(t))) {
          valores[k] = QStringLiteral("? + ") + CitarNome(kIdNovo);
          bind << bases.value(t);
          continue;
        }
        for (const LigacaoId& g : LigacoesIdentificadores())
          if (g.tabela == t && ids.contains(g.alvo) && colunas[k].compare(CitarNome(g.campo), Qt::CaseInsensitive) == 0) {
            valores[k] = QStringLiteral("case when %1 is null or %1 = 0 then %1 else ? + %1 end").arg(colunas[k]);
            bind << bases.value(g.alvo);
          }
      }
      const qint64 linhas = ExecutarAlteracao(
          l_, QStringLiteral("insert into %1 (%2) select %3 from %4")
                  .arg(CitarNome(t), colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")),
                       CitarNome(Copia(t))),
          bind);
      r_.tabelas.push_back({t, linhas});
    }
    i_.Progresso(QStringLiteral("A copiar os gestores"), n, total);
    CopiarGestores();
    tabrivo::Executar(l_, QStringLiteral("update %1 set Convertido = 1").arg(CitarNome(kMapaClientes)));
    tabrivo::Executar(l_, QStringLiteral("update %1 set Convertido = 1").arg(CitarNome(kMapaProcessos)));
    plano_.Registar(kPassoPublicado, 1);
    return true;
  });
  return feito;
}

void Juncao::LimparCopias() {
  Log(QStringLiteral("Limpar tabelas temporarias..."));
  // One statement for all: each statement that drops tables costs the server a write to disk.
  QStringList tabelas;
  for (const QString& t : TabelasJuntadas()) tabelas << CitarNome(Copia(t));
  tabelas << CitarNome(kParametros) << CitarNome(kEstado);
  tabrivo::Executar(l_, QStringLiteral("drop table if exists ") + tabelas.join(QStringLiteral(", ")));
}

}  // namespace tabrivo::juntarclientes::interno
