#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "foundation/ErroTabrivo.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/JuntarClientesInterno.h"

// The staging copies: each merged table copied from the origin into "tmp_" + its name (made
// like the target's table) with only the merged rows, every code column and the code segments
// of the stored paths taking their new codes on the way (one insert per table, each code
// looked up in the mapping by its index; the inserts of different tables run on two
// connections at once, the first ones while the later copies are still being made). Then,
// in one transaction, so a copy is never half converted: the links among merged rows.

namespace tabrivo::juntarclientes::interno {

namespace {

const QString kBarra = QStringLiteral("char(92 using utf8mb4)");

// The n-th segment of a stored path (1 = "Pendentes").
QString Segmento(const QString& expr, int n) {
  return QStringLiteral("substring_index(substring_index(%1, %2, %3), %2, -1)").arg(expr, kBarra).arg(n);
}

// What follows the n-th segment (its separator included).
QString Resto(const QString& expr, int n) {
  return QStringLiteral("substring(%1, char_length(substring_index(%1, %2, %3)) + 1)").arg(expr, kBarra).arg(n);
}

}  // namespace

QSet<QString> Juncao::TabelasOrigem() {
  if (tabelasOrigem_.isEmpty()) tabelasOrigem_ = TabelasExistentes(origem_);
  return tabelasOrigem_;
}

QSet<QString> Juncao::TabelasDestino() {
  if (tabelasDestino_.isEmpty()) tabelasDestino_ = TabelasExistentes(l_);
  return tabelasDestino_;
}

QStringList Juncao::ColunasComunsCitadas(Ligacao& a, const QString& ta, Ligacao& b, const QString& tb) {
  QStringList r;
  for (const QString& c : FiltrarColunas(ListarColunas(a, ta), ListarColunas(b, tb), QString()))
    if (c.compare(kIdNovo, Qt::CaseInsensitive) != 0) r << CitarNome(c);
  return r;
}

QString Juncao::Autoincremento(const QString& tabela) {
  QSqlQuery q = tabrivo::Executar(l_,
                                  QStringLiteral("select column_name from information_schema.columns where "
                                                 "table_schema = database() and table_name = ? and extra like "
                                                 "'%auto_increment%'"),
                                  {tabela});
  return q.next() ? Texto(q.value(0)) : QString();
}

QStringList Juncao::ValoresConvertidos(const QString& tabela, QStringList& colunas, RegraTabela& regra) {
  const TabelaCodigos* tc = TabelaDoCatalogo(tabela);
  QStringList valores;
  for (const QString& c : colunas) valores << QStringLiteral("t.") + c;
  if (tc == nullptr) return valores;
  const Colacao mc = LerColacao(l_, kMapaClientes, QStringLiteral("codcliente1"));
  const Colacao mp = LerColacao(l_, kMapaProcessos, QStringLiteral("codprocesso1"));
  // The new code of a value of the origin's column; the value itself when it has none.
  auto novo = [&](const QString& campo, const QString& expr, bool cliente) {
    return QStringLiteral("(select m.%1 from %2 m where m.%3 = %4)")
        .arg(cliente ? QStringLiteral("codcliente2") : QStringLiteral("codprocesso2"),
             CitarNome(cliente ? kMapaClientes : kMapaProcessos),
             cliente ? QStringLiteral("codcliente1") : QStringLiteral("codprocesso1"),
             ComoPlano(expr, LerColacao(origem_, tabela, campo), cliente ? mc : mp));
  };
  auto indice = [&](const QString& nome) {
    for (qsizetype k = 0; k < colunas.size(); ++k)
      if (colunas[k].compare(CitarNome(nome), Qt::CaseInsensitive) == 0) return k;
    return qsizetype(-1);
  };
  // The old code kept in the chosen column as the record's work code: "z" + the origin's code.
  auto antigo = [&](const QString& campoAntigo, const char* codigo) {
    if (campoAntigo.isEmpty()) return;
    const qsizetype k = indice(QString::fromLatin1(codigo));
    if (k < 0) return;
    const QString expr = QStringLiteral("concat('z', %1)").arg(valores[k]);
    qsizetype j = indice(campoAntigo);
    if (j < 0) {
      colunas << NomeCampo(l_, Copia(tabela), campoAntigo);
      valores << expr;
    } else {
      valores[j] = expr;
    }
  };
  if (tabela == QLatin1String("clientes")) antigo(p_.campoClientes, "codcliente");
  if (tabela == QLatin1String("processos")) antigo(p_.campoProcessos, "codprocesso");
  for (const ColunaCodigo& col : tc->colunas) {
    const qsizetype k = indice(QString::fromLatin1(col.campo));
    if (k < 0) continue;
    const QString campo = colunas[k].mid(1).chopped(1).replace(QStringLiteral("``"), QStringLiteral("`"));
    const QString e = QStringLiteral("t.") + colunas[k];
    switch (col.tipo) {
      case TipoCodigo::Cliente:
      case TipoCodigo::Processo:
        valores[k] = QStringLiteral("coalesce(%1, %2)")
                         .arg(regra.novos.value(campo.toLower(), novo(campo, e, col.tipo == TipoCodigo::Cliente)), e);
        break;
      case TipoCodigo::Conta:
        valores[k] = QStringLiteral("case when left(%1, 1) = 'C' then coalesce(concat('C', %2), %1) else %1 end")
                         .arg(e, novo(campo, QStringLiteral("substring(") + e + QStringLiteral(", 2)"), true));
        break;
      case TipoCodigo::Nota: {
        const qsizetype tb = indice(QStringLiteral("tabela"));
        if (tb < 0) break;
        const QString dono = QStringLiteral("t.") + colunas[tb];
        valores[k] = QStringLiteral("case %1 when 'clientes' then coalesce(%2, %4) when 'processos' then coalesce(%3, %4) "
                                    "else %4 end")
                         .arg(dono, novo(campo, e, true), novo(campo, e, false), e);
        break;
      }
      case TipoCodigo::Caminho: {
        // A stored path "Pendentes\client\process\...": the client segment takes the
        // client's new code and, under a merged client, the process segment its process's;
        // nothing else in the path changes.
        // The two segments are looked up once per row, by joins (each old code is in the
        // mapping once).
        const Colacao co = LerColacao(origem_, tabela, campo);
        const QString cli = ComoPlano(Segmento(e, 2), co, mc), pro = ComoPlano(Segmento(e, 3), co, mp);
        const QString jc = QStringLiteral("c%1").arg(k), jp = QStringLiteral("p%1").arg(k);
        regra.juncoes += QStringLiteral(" left join %1 %2 on %2.codcliente1 = %3").arg(CitarNome(kMapaClientes), jc, cli);
        regra.juncoes += QStringLiteral(" left join %1 %2 on %2.codprocesso1 = %3 and %2.codcliente1 = %4")
                             .arg(CitarNome(kMapaProcessos), jp, pro, cli);
        const QString novoCli = jc + QStringLiteral(".codcliente2"), novoPro = jp + QStringLiteral(".codprocesso2");
        const QString resto = QStringLiteral("case when char_length(%1) - char_length(replace(%1, %2, '')) >= 3 then "
                                             "coalesce(concat(%2, %3, %4), %5) else %5 end")
                                  .arg(e, kBarra, novoPro, Resto(e, 3), Resto(e, 2));
        valores[k] = QStringLiteral("case when %1 = 'Pendentes' and locate(%2, %3) > 0 then coalesce(concat("
                                    "substring_index(%3, %2, 1), %2, %4, %5), %3) else %3 end")
                         .arg(Segmento(e, 1), kBarra, e, novoCli, resto);
        break;
      }
    }
  }
  return valores;
}

QString Juncao::DefinicaoCopia(const QString& tabela, const QString& id, bool& numerada) {
  const bool numerar = numerada;
  numerada = false;
  // No unique key in a copy: its codes change in place, and one new code may be another
  // row's old one until that row is converted too. The live table checks them on publishing.
  // The key that holds the identifier stays (the identifier's links are looked up by it).
  QSqlQuery q = tabrivo::Executar(l_,
                                  QStringLiteral("select index_name, max(column_name = ?) from information_schema.statistics "
                                                 "where table_schema = database() and table_name = ? and "
                                                 "non_unique = 0 group by index_name"),
                                  {id, tabela});
  QStringList largar;  // the lines of the keys dropped, as the table's definition starts them
  while (q.next())
    if (q.value(1).toInt() == 0)
      largar << (q.value(0).toString() == QLatin1String("PRIMARY")
                     ? QStringLiteral("PRIMARY KEY ")
                     : QStringLiteral("UNIQUE KEY ") + CitarNome(q.value(0).toString()) + QLatin1Char(' '));
  QSqlQuery d = tabrivo::Executar(l_, QStringLiteral("show create table ") + CitarNome(tabela));
  const QStringList linhas = d.next() ? d.value(1).toString().split(QLatin1Char('\n')) : QStringList();
  if (linhas.size() < 3 || !linhas.first().trimmed().endsWith(QLatin1Char('(')) ||
      !linhas.last().trimmed().startsWith(QLatin1Char(')'))) {
    // A definition of another shape (partitions, ...): the table's own, then changed.
    QStringList mudar;
    for (const QString& x : largar)
      mudar << (x.startsWith(QLatin1String("PRIMARY")) ? QStringLiteral("drop primary key")
                                                        : QStringLiteral("drop index ") + x.mid(11).trimmed());
    if (!id.isEmpty()) mudar << QStringLiteral("add column ") + CitarNome(kIdNovo) + QStringLiteral(" bigint null");
    tabrivo::Executar(l_, QStringLiteral("create table %1 like %2").arg(CitarNome(Copia(tabela)), CitarNome(tabela)));
    return mudar.isEmpty() ? QString()
                           : QStringLiteral("alter table ") + CitarNome(Copia(tabela)) + QLatin1Char(' ') +
                                 mudar.join(QStringLiteral(", "));
  }
  // A copy that numbers its rows is kept in that order (its number is its primary key, the
  // cheapest to fill). The identifier's own key stays, unique, only where links point at the
  // table: they are looked up by it; elsewhere the identifier is replaced on publishing.
  bool alvo = false;
  for (const LigacaoId& g : LigacoesIdentificadores())
    if (g.alvo.compare(tabela, Qt::CaseInsensitive) == 0) alvo = true;
  QStringList corpo;
  qsizetype ultimaColuna = -1;
  for (qsizetype k = 1; k + 1 < linhas.size(); ++k) {
    QString l = linhas[k].trimmed();
    if (l.endsWith(QLatin1Char(','))) l.chop(1);
    const bool fora = std::any_of(largar.begin(), largar.end(), [&](const QString& x) { return l.startsWith(x); }) ||
                      (l.startsWith(QLatin1String("CONSTRAINT ")) && l.contains(QLatin1String(" FOREIGN KEY ")));
    if (fora) continue;
    if (numerar && !id.isEmpty() && (l.startsWith(QLatin1String("PRIMARY KEY ")) || l.startsWith(QLatin1String("UNIQUE KEY ")))) {
      if (!alvo) continue;
      if (l.startsWith(QLatin1String("PRIMARY KEY "))) l = QStringLiteral("UNIQUE KEY ") + l.mid(12);
    }
    // The identifier keeps the origin's value; the row's number is given by the copy.
    if (numerar && !id.isEmpty() && l.startsWith(CitarNome(id) + QLatin1Char(' ')))
      l.replace(QStringLiteral(" AUTO_INCREMENT"), QString());
    corpo << QStringLiteral("  ") + l;
    if (l.startsWith(QLatin1Char('`'))) ultimaColuna = corpo.size() - 1;
  }
  QString fim = linhas.last();
  if (!id.isEmpty() && !numerar) {
    corpo.insert(ultimaColuna + 1, QStringLiteral("  ") + CitarNome(kIdNovo) + QStringLiteral(" bigint NULL"));
  } else if (!id.isEmpty()) {
    // Each row numbered as it is inserted, in the order the insert gives.
    corpo.insert(ultimaColuna + 1,
                 QStringLiteral("  ") + CitarNome(kIdNovo) + QStringLiteral(" bigint NOT NULL AUTO_INCREMENT"));
    corpo << QStringLiteral("  PRIMARY KEY (") + CitarNome(kIdNovo) + QLatin1Char(')');
    fim.remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=[0-9]+")));
    numerada = true;
  }
  return QStringLiteral("create table ") + CitarNome(Copia(tabela)) + QStringLiteral(" (\n") +
         corpo.join(QStringLiteral(",\n")) + QLatin1Char('\n') + fim;
}

bool Juncao::CriarCopias() {
  Log(QStringLiteral("Processar clientes..."));
  // Statistics of the filled mapping, or the optimiser takes it for empty and scans it for
  // every row it looks up.
  tabrivo::Executar(l_, QStringLiteral("analyze table %1, %2").arg(CitarNome(kMapaClientes), CitarNome(kMapaProcessos)));
  const Conjuntos c = ConjuntosDoMapa();
  QStringList tabelas;
  for (const QString& t : TabelasJuntadas())
    if (TabelasDestino().contains(t)) tabelas << t;
  // The largest origin tables first: each copy is made and its insert written on this
  // connection, and a second connection runs the inserts as they are ready; once every copy
  // is made, this connection runs inserts too.
  {
    QHash<QString, qint64> linhas;
    QSqlQuery q = tabrivo::Executar(origem_, QStringLiteral("select table_name, table_rows from information_schema.tables "
                                                            "where table_schema = database()"));
    while (q.next()) linhas.insert(Texto(q.value(0)).toLower(), q.value(1).toLongLong());
    std::stable_sort(tabelas.begin(), tabelas.end(), [&](const QString& a, const QString& b) {
      return linhas.value(a.toLower()) > linhas.value(b.toLower());
    });
  }
  QString bd;  // the second connection's database: this connection's
  {
    QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select database()"));
    if (q.next()) bd = Texto(q.value(0));
  }
  struct Insercao {
    QString tabela;
    Sql sql;
  };
  std::vector<Insercao> insercoes;  // grows under the lock as copies are made
  qint64 quantas = 0;                // inserts there will be: one per table the origin has
  for (const QString& t : tabelas)
    if (TabelasOrigem().contains(t)) ++quantas;
  std::mutex m;  // the list of inserts, the progress reports, "Cancelar?" and the first failure
  std::condition_variable prontas;
  size_t proxima = 0;
  bool preparadas = false;
  std::exception_ptr falha;
  bool parar = false, cancelado = false;
  auto falhou = [&] {
    std::lock_guard<std::mutex> trinco(m);
    if (!falha) falha = std::current_exception();
    parar = true;
    prontas.notify_all();
  };
  auto inserir = [&](Ligacao& l) {
    for (;;) {
      Sql sql;  // a copy: the list may grow meanwhile
      {
        std::unique_lock<std::mutex> trinco(m);
        prontas.wait(trinco, [&] { return parar || preparadas || proxima < insercoes.size(); });
        if (parar || proxima >= insercoes.size()) return;
        if (i_.Cancelado()) {
          cancelado = parar = true;
          prontas.notify_all();
          return;
        }
        const size_t k = proxima++;
        sql = insercoes[k].sql;
        i_.Progresso(QStringLiteral("A copiar a tabela %1 da origem (%2 de %3)")
                         .arg(insercoes[k].tabela)
                         .arg(k + 1)
                         .arg(quantas),
                     static_cast<qint64>(k), quantas);
      }
      try {
        tabrivo::Executar(l, sql.texto, sql.valores);
      } catch (...) {
        falhou();
        return;
      }
    }
  };
  std::thread outra([&] {
    try {
      Ligacao l = AbrirLigacao(p_.definicoes, bd);
      tabrivo::Executar(l, QStringLiteral("set session transaction isolation level read committed"));
      inserir(l);
    } catch (...) {
      falhou();
    }
  });
  try {
    const qint64 total = tabelas.size();
    qint64 n = 0;
    for (const QString& t : tabelas) {
      {
        std::lock_guard<std::mutex> trinco(m);
        if (parar) break;
        if (i_.Cancelado()) {
          cancelado = parar = true;
          prontas.notify_all();
          break;
        }
        i_.Progresso(QStringLiteral("A preparar a cópia da tabela %1 (%2 de %3)").arg(t).arg(n + 1).arg(total), n,
                     total);
      }
      ++n;
      const QString copia = CitarNome(Copia(t));
      // Every statement that changes a table's definition costs the server a write to disk:
      // a copy left by a stopped run is dropped, and each copy is made in one statement.
      if (TabelasDestino().contains(Copia(t).toLower())) tabrivo::Executar(l_, QStringLiteral("drop table ") + copia);
      const QString id = Autoincremento(t);
      // Numbered by the copy when the origin gives each row its identifier.
      bool numerada = !id.isEmpty() && TabelasOrigem().contains(t) && ExisteCampo(origem_, t, id);
      const QString definicao = DefinicaoCopia(t, id, numerada);
      if (!definicao.isEmpty()) tabrivo::Executar(l_, definicao);
      if (!TabelasOrigem().contains(t)) continue;
      const QStringList colunas = ColunasComunsCitadas(l_, Copia(t), origem_, t);
      if (colunas.isEmpty()) continue;
      RegraTabela g = RegraJuntar(origem_, CitarNome(p_.bdOrigem), t, c, p_.gestores);
      // Each merged row numbered in the origin's order: its new identifier will be the live
      // table's highest at publishing plus this number.
      // (A copy that numbers its rows itself numbers them in the insert's order, which reads the
      // origin in its key's order without sorting.)
      const QString ordem = colunas.contains(CitarNome(id)) ? QStringLiteral("t.") + CitarNome(id) : QString();
      QString numero, ordenar;
      if (numerada && !ordem.isEmpty())
        ordenar = QStringLiteral(" order by ") + ordem;
      else if (!id.isEmpty())
        numero = QStringLiteral(", row_number() over (order by ") + (ordem.isEmpty() ? QStringLiteral("null") : ordem) +
                 QLatin1Char(')');
      QStringList destino = colunas;
      const QStringList valores = ValoresConvertidos(t, destino, g);
      Sql s;
      s << QStringLiteral("insert into ") << copia << QStringLiteral(" (") << destino.join(QStringLiteral(", "))
        << (numero.isEmpty() ? QString() : QStringLiteral(", ") + CitarNome(kIdNovo)) << QStringLiteral(") select ")
        << valores.join(QStringLiteral(", ")) << numero << QStringLiteral(" from ") << Origem(t)
        << QStringLiteral(" t") << g.juncoes << QStringLiteral(" where ") << g.condicao << ordenar;
      std::lock_guard<std::mutex> trinco(m);
      insercoes.push_back({t, s});
      prontas.notify_all();
    }
  } catch (...) {
    falhou();
  }
  {
    std::lock_guard<std::mutex> trinco(m);
    preparadas = true;
    prontas.notify_all();
  }
  inserir(l_);
  outra.join();
  if (falha) std::rethrow_exception(falha);
  if (cancelado) return false;
  plano_.Registar(kPassoCopias, 1);
  return true;
}

bool Juncao::ConverterCopias() {
  if (i_.Cancelado()) return false;
  Log(QStringLiteral("Muda processos na origem..."));
  Log(QStringLiteral("Muda clientes na origem..."));
  QStringList sql;
  // Links among merged rows: the number of the row they point at (cleared when it was not
  // merged: in the target the old identifier would name an unrelated row; 0 is no link).
  for (const LigacaoId& g : LigacoesIdentificadores()) {
    if (!TabelasDestino().contains(g.tabela) || !TabelasDestino().contains(g.alvo) ||
        !ExisteCampo(l_, Copia(g.alvo), kIdNovo))
      continue;
    auto campo = [&](const QString& tabela, const QString& nome) {
      for (const QString& c : ListarColunas(l_, Copia(tabela)))
        if (c.compare(nome, Qt::CaseInsensitive) == 0) return c;
      return QString();
    };
    const QString de = campo(g.tabela, g.campo), para = campo(g.alvo, g.campoAlvo);
    if (de.isEmpty() || para.isEmpty()) continue;
    sql << QStringLiteral("update %1 a left join %2 b on b.%3 = a.%4 set a.%4 = b.%5 where a.%4 is not null and a.%4 <> 0")
               .arg(CitarNome(Copia(g.tabela)), CitarNome(Copia(g.alvo)), CitarNome(para), CitarNome(de),
                    CitarNome(kIdNovo));
  }
  const qint64 total = sql.size();
  return EmTransacao(l_, [&] {
    qint64 n = 0;
    for (const QString& s : sql) {
      i_.Progresso(QStringLiteral("A converter os códigos (%1 de %2)").arg(n + 1).arg(total), n, total);
      ++n;
      tabrivo::Executar(l_, s);
    }
    plano_.Registar(kPassoConvertido, 1);
    return true;
  });
}

}  // namespace tabrivo::juntarclientes::interno
