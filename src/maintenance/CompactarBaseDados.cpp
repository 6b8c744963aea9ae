/*
 * Builds and runs the SQL of the compaction's database pass. Each Novo/Nova method returns an
 * expression giving the new value of one column of the updated row t by looking it up in one of
 * the work tables (tmp_compactar_clientes, tmp_compactar_processos, tmp_compactar_caminhos). When
 * the row is not in the plan, coalesce keeps the old value. Collations read with LerColacao are
 * bridged on both sides of each lookup by ComoPlano and ComoColuna. ConverterBaseDados runs
 * clientes and processos first, then one update per table of the pass, and records step "bd" at
 * the end.
 */
#include "foundation/ProgressoTerminado.h"
#include "maintenance/CompactarInterno.h"

// The compaction's database pass: one transaction, every table of the catalogue rewritten
// against the plan in one statement each.

namespace tabrivo::compactar::interno {

// In a table with a process code, the process map's new client wins. A row then follows its
// process to the process's new owner even when its own client maps elsewhere; otherwise the client
// map applies, otherwise the value stays.
QString Compactacao::NovoCliente(const QString& tabela, const Colacoes& k) {
  const Colacao col = LerColacao(l_, tabela, QStringLiteral("codcliente"));
  const Colacao colPro = LerColacao(l_, tabela, QStringLiteral("codprocesso"));
  return QStringLiteral("coalesce(") +
         (TemProcesso(tabela)
              ? QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.codcliente2"), col, k.cli) +
                    QStringLiteral(" from tmp_compactar_processos m force index (idx_tcp_codprocesso1) where "
                                   "m.codprocesso1 = ") +
                    ComoPlano(QStringLiteral("t.codprocesso"), colPro, k.pro) + QStringLiteral("), ")
              : QString()) +
         QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.codcliente2"), col, k.cli) +
         QStringLiteral(
             " from tmp_compactar_clientes m force index (idx_tcc_codcliente1) where m.codcliente1 = ") +
         ComoPlano(QStringLiteral("t.codcliente"), col, k.cli) + QStringLiteral("), t.codcliente)");
}

// False also for a table that is not in the catalogue.
bool Compactacao::TemProcesso(const QString& tabela) {
  const TabelaCodigos* t = TabelaDoCatalogo(tabela);
  return t != nullptr && t->Tem(TipoCodigo::Processo);
}

// The client's account ("C" + code) follows the client.
QString Compactacao::NovaConta(const QString& tabela, const QString& campo, const Colacoes& k) {
  // Only values starting with "C" are mapped: "C0042" looks up "0042" and, if that maps to "0007",
  // becomes "C0007". An unmapped code makes concat return null, so coalesce keeps the old value.
  const Colacao col = LerColacao(l_, tabela, campo);
  const QString v = QStringLiteral("t.") + CitarNome(campo);
  return QStringLiteral("case when left(") + v +
         QStringLiteral(", 1) = 'C' then coalesce(concat('C', (select ") +
         ComoColuna(QStringLiteral("m.codcliente2"), col, k.cli) +
         QStringLiteral(
             " from tmp_compactar_clientes m force index (idx_tcc_codcliente1) where m.codcliente1 = ") +
         ComoPlano(QStringLiteral("substring(") + v + QStringLiteral(", 2)"), col, k.cli) +
         QStringLiteral(")), ") + v + QStringLiteral(") else ") + v + QStringLiteral(" end");
}

QString Compactacao::NovoProcesso(const QString& tabela, const Colacoes& k) {
  const Colacao col = LerColacao(l_, tabela, QStringLiteral("codprocesso"));
  return QStringLiteral("coalesce((select ") + ComoColuna(QStringLiteral("m.codprocesso2"), col, k.pro) +
         QStringLiteral(
             " from tmp_compactar_processos m force index (idx_tcp_codprocesso1) where m.codprocesso1 = ") +
         ComoPlano(QStringLiteral("t.codprocesso"), col, k.pro) + QStringLiteral("), t.codprocesso)");
}

// The note of a client or of a process follows its owner's code.
QString Compactacao::NovaChave(const Colacoes& k) {
  // popups.tabela chooses the map; a note of any other table keeps its key.
  const Colacao col = LerColacao(l_, QStringLiteral("popups"), QStringLiteral("chave"));
  return QStringLiteral("case t.tabela when 'clientes' then coalesce((select ") +
         ComoColuna(QStringLiteral("m.codcliente2"), col, k.cli) +
         QStringLiteral(
             " from tmp_compactar_clientes m force index (idx_tcc_codcliente1) where m.codcliente1 = ") +
         ComoPlano(QStringLiteral("t.chave"), col, k.cli) +
         QStringLiteral("), t.chave) when 'processos' then coalesce((select ") +
         ComoColuna(QStringLiteral("m.codprocesso2"), col, k.pro) +
         QStringLiteral(
             " from tmp_compactar_processos m force index (idx_tcp_codprocesso1) where m.codprocesso1 = ") +
         ComoPlano(QStringLiteral("t.chave"), col, k.pro) + QStringLiteral("), t.chave) else t.chave end");
}

// Whether the installation has the table (read once).
const QSet<QString>& Compactacao::Tabelas() {
  // Read on the first call only; later calls reuse the cached set.
  if (!tabelasLidas_) {
    tabelas_ = TabelasExistentes(l_);
    tabelasLidas_ = true;
  }
  return tabelas_;
}

// "Pendentes\<client>\<folder>\rest": the two segments follow the folder when it moves.
QString Compactacao::NovoCaminho(const Colacoes& k) {
  const Colacao col = LerColacao(l_, QStringLiteral("arqdoc"), QStringLiteral("caminho"));
  // The client segment, the text after it, the folder segment and the rest are SQL expressions
  // over t.caminho.
  const PartesCaminhoSql partes = PartesCaminho();
  const QString &seg2 = partes.cliente, &depois2 = partes.depoisCliente, &seg3 = partes.pasta,
                &resto = partes.resto;
  const QString destino = QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.destino"), col, k.cam) +
                          QStringLiteral(
                              " from tmp_compactar_caminhos m force index (idx_tca_origem) where "
                              "m.cliente1 = ") +
                          ComoPlano(seg2, col, k.cam) + QStringLiteral(" and m.pasta1 = ") +
                          ComoPlano(seg3, col, k.cam) + QLatin1Char(')');
  // The C++ literal puts four backslashes in the SQL. With backslash escapes on, the LIKE pattern
  // receives two, which match one literal backslash. Only paths "Pendentes\" + client + "\..." are
  // rewritten: the first 10 characters ("Pendentes\") are kept, the mapped destination replaces
  // client and folder, and the rest follows.
  return QStringLiteral("case when t.caminho like 'Pendentes\\\\\\\\%' and ") + depois2 +
         QStringLiteral(" like '\\\\\\\\%' then coalesce(concat(left(t.caminho, 10), ") + destino +
         QStringLiteral(", ") + resto + QStringLiteral("), t.caminho) else t.caminho end");
}

// The database part of the plan, in one transaction: the clients' and processes' unique
// codes through temporary codes (a new code may still be another row's old one), then
// every other table in one pass, each row mapped once by its own values. False when
// stopped on request (nothing changed).
bool Compactacao::ConverterBaseDados() {
  // Paths are rewritten only when the plan includes folders.
  const bool pastas = PlanoComPastas();
  // The collations of the three work tables' key columns, read once and handed to every builder.
  const Colacoes k{LerColacao(l_, kTabela, QStringLiteral("codcliente1")),
                   LerColacao(l_, kProcessos, QStringLiteral("codprocesso1")),
                   LerColacao(l_, kCaminhos, QStringLiteral("cliente1"))};
  const std::vector<const TabelaCodigos*> tabelas = TabelasPassagem();
  // One step for clientes, one for processos, and one per table of the pass.
  const qint64 total = static_cast<qint64>(tabelas.size()) + 2;
  qint64 feito = 0;
  const bool feita = EmTransacao(l_, [&] {
    auto passo = [&](const QString& tabela) {
      // Cancellation is checked only from the second step on, so a started pass always reaches the
      // clientes updates.
      if (feito > 0 && i_.Cancelado()) return false;
      i_.Progresso(QStringLiteral("A converter a tabela %1").arg(tabela), feito++, total);
      return true;
    };
    if (!passo(QStringLiteral("clientes"))) return false;
    // Only clients with a temporary code are moved to it first, the old code being copied into
    // campoClientes_ when that column is set. Direct renaming would break the unique key when,
    // say, A becomes B and B becomes A.
    tabrivo::Executar(l_, QStringLiteral("update clientes t join tmp_compactar_clientes m on m.codcliente1 = "
                                         "t.codcliente and m.temporario is not null set ") +
                              (campoClientes_.isEmpty() ? QString()
                                                        : QStringLiteral("t.") + campoClientes_ +
                                                              QStringLiteral(" = t.codcliente, ")) +
                              QStringLiteral("t.codcliente = m.temporario"));
    // The second step frees each temporary code for the final one; clients without a temporary are
    // not touched by either statement.
    tabrivo::Executar(l_, QStringLiteral("update clientes t join tmp_compactar_clientes m on m.temporario = "
                                         "t.codcliente set t.codcliente = m.codcliente2"));
    if (!passo(QStringLiteral("processos"))) return false;
    // Each mapped process takes its new client and its temporary code in the same statement, its
    // old code saved in campoProcessos_ when set.
    tabrivo::Executar(
        l_, QStringLiteral("update processos t join tmp_compactar_processos m on m.codprocesso1 = "
                           "t.codprocesso set ") +
                (campoProcessos_.isEmpty()
                     ? QString()
                     : QStringLiteral("t.") + campoProcessos_ + QStringLiteral(" = t.codprocesso, ")) +
                QStringLiteral("t.codcliente = m.codcliente2, t.codprocesso = m.temporario"));
    tabrivo::Executar(l_,
                      QStringLiteral("update processos t join tmp_compactar_processos m on m.temporario = "
                                     "t.codprocesso set t.codprocesso = m.codprocesso2"));
    for (const TabelaCodigos* tp : tabelas) {
      const QString tabela = tp->Nome();
      if (!passo(tabela)) return false;
      if (!Existe(tabela)) continue;  // an installation without it has nothing to carry
      QStringList sets;               // the client first: it is looked up by the row's old process code
      for (const ColunaCodigo& col : tp->colunas) {
        const QString campo = QString::fromLatin1(col.campo);
        switch (col.tipo) {
          case TipoCodigo::Cliente:
            sets << QStringLiteral("t.codcliente = ") + NovoCliente(tabela, k);
            break;
          case TipoCodigo::Processo:
            sets << QStringLiteral("t.codprocesso = ") + NovoProcesso(tabela, k);
            break;
          case TipoCodigo::Caminho:
            if (pastas) sets << QStringLiteral("t.caminho = ") + NovoCaminho(k);
            break;
          case TipoCodigo::Nota:
            sets << QStringLiteral("t.chave = ") + NovaChave(k);
            break;
          case TipoCodigo::Conta:
            sets << QStringLiteral("t.") + CitarNome(campo) + QStringLiteral(" = ") +
                        NovaConta(tabela, campo, k);
            break;
        }
      }
      // The client column is looked up by the row's old process code: it goes first.
      std::stable_sort(sets.begin(), sets.end(), [](const QString& a, const QString& b) {
        // The client assignment is moved to the front. MySQL applies a single-table update's
        // assignments left to right, and later ones see the new values, so t.codprocesso must
        // still be old when NovoCliente reads it. The stable sort keeps the others in catalogue
        // order.
        return a.startsWith(QLatin1String("t.codcliente")) && !b.startsWith(QLatin1String("t.codcliente"));
      });
      // A table with nothing to set gets no statement.
      if (sets.isEmpty()) continue;
      tabrivo::Executar(l_, QStringLiteral("update ") + CitarNome(tabela) + QStringLiteral(" t set ") +
                                sets.join(QStringLiteral(", ")));
    }
    // Recorded only after every table's update has run in this body.
    plano_.Registar(QStringLiteral("bd"), 1);
    return true;
  });
  // The final progress is reported only when the pass completed.
  if (feita) ProgressoTerminado(i_, QStringLiteral("Tabelas convertidas (%1 de %1)").arg(total), total);
  return feita;
}

}  // namespace tabrivo::compactar::interno
