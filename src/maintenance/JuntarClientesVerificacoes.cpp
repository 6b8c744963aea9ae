/*
 * Checks the merge's parameters and data, and builds its preview, without changing anything.
 * Simular runs VerificarPastasGestores first. It then either resumes a saved plan through
 * SimularContinuacao or runs Verificar, which reads the prospective client and process mapping and
 * rejects it at the first problem. When the checks pass, it counts the rows each table would merge
 * and lists the folders that would be copied. Every failed check shows an informational message,
 * sets r_.desistiu and returns false, so Simular returns r_ with no counts.
 */
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <algorithm>

#include "foundation/ErroTabrivo.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/JuntarClientesInterno.h"

// The merge's checks, in their order, and its preview. Nothing here changes anything.

namespace tabrivo::juntarclientes::interno {

namespace {

// At most a screenful of names, and how many more.
QString Lista(const QStringList& nomes) {
  // Keeps the first 20 names and adds how many were left out: 25 names give 20 names followed by "
  // (e mais 5)".
  QString r = nomes.mid(0, 20).join(QStringLiteral(", "));
  if (nomes.size() > 20) r += QStringLiteral(" (e mais %1)").arg(nomes.size() - 20);
  return r;
}

// canonicalFilePath is empty for a path that does not exist, so two missing folders never count as
// the same; symbolic links are resolved before comparing.
bool MesmaPasta(const QString& a, const QString& b) {
  const QString x = QFileInfo(a).canonicalFilePath(), y = QFileInfo(b).canonicalFilePath();
  return !x.isEmpty() && x == y;
}

}  // namespace

// Reads only the parameters, with no database access, and reports the first one missing in this
// order.
bool Juncao::VerificarPastasGestores() {
  auto falha = [this](const QString& texto) {
    i_.Mensagem(texto, QString(), Icone::Informacao);
    r_.desistiu = true;
    return false;
  };
  if (p_.pastaDocumentos.trimmed().isEmpty()) return falha(kSemPastaDocumentos);
  if (p_.pastaTemporaria.trimmed().isEmpty()) return falha(kSemPastaTemporaria);
  if (p_.gestores.isEmpty()) return falha(kSemResponsaveis);
  if (p_.bdOrigem.trimmed().isEmpty()) return falha(QStringLiteral("Indique a base de dados de origem."));
  return true;
}

// Checks run in order and stop at the first failure, so a later check can rely on the earlier
// ones: the process query runs only once some client is found.
bool Juncao::Verificar() {
  auto falha = [this](const QString& texto) {
    i_.Mensagem(texto, QString(), Icone::Informacao);
    r_.desistiu = true;
    return false;
  };
  {
    // The connection's current database is the target. If the query returns no row, this check
    // passes.
    QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select database()"));
    if (q.next() && p_.bdOrigem.compare(Texto(q.value(0)), Qt::CaseInsensitive) == 0)
      return falha(QStringLiteral("A base de dados de origem tem de ser outra que a base de dados configurada."));
  }
  for (const QString& t : {QStringLiteral("clientes"), QStringLiteral("processos")})
    if (!TabelasOrigem().contains(t))
      return falha(QStringLiteral("A base de dados \"%1\" não tem a tabela %2.").arg(p_.bdOrigem, t));
  // An empty field name skips the check for that table.
  for (const auto& [campo, tabela] : {std::pair{p_.campoClientes, QStringLiteral("clientes")},
                                      std::pair{p_.campoProcessos, QStringLiteral("processos")}})
    if (!campo.isEmpty() && !ExisteCampo(l_, tabela, campo))
      return falha(QStringLiteral("O campo \"%1\" não existe na tabela %2.").arg(campo, tabela));
  if (MesmaPasta(p_.pastaTemporaria, p_.raizDocumentos) || MesmaPasta(p_.pastaTemporaria, p_.pastaDocumentos))
    return falha(QStringLiteral("A pasta temporária tem de ser outra que as pastas de documentos."));

  // The mapping as it would be made.
  struct Novo {
    QString antigo, novo;
  };
  std::vector<Novo> clientes, processos;
  {
    // Columns 0 and 1 of the client query are the old and new client codes; columns 2 and 3 of the
    // process query are the old and new process codes.
    const Sql s = SelectClientes();
    QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
    while (q.next()) clientes.push_back({Texto(q.value(0)), Texto(q.value(1))});
  }
  if (clientes.empty())
    return falha(QStringLiteral("Os responsáveis escolhidos não são gestores de nenhum cliente da base de dados \"%1\".")
                     .arg(p_.bdOrigem));
  QStringList semPonto;
  {
    const Sql s = SelectProcessos();
    QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
    while (q.next()) {
      processos.push_back({Texto(q.value(2)), Texto(q.value(3))});
      // Every process code without a dot is collected, so one message lists all of them.
      if (!processos.back().antigo.contains(QLatin1Char('.'))) semPonto << processos.back().antigo;
    }
  }
  if (!semPonto.isEmpty())
    return falha(QStringLiteral("Estes processos não têm \".\" no código e não podem receber um novo código: %1. Nada "
                                "foi alterado.")
                     .arg(Lista(semPonto)));
  // New codes that the database would take as one, among themselves or with a code of the
  // target. The new codes are already read: the target's are looked up by its key, a
  // thousand at a time (the target may hold many more codes than the merge brings).
  auto repetidos = [&](const std::vector<Novo>& novos, const QString& tabela, const QString& campo) {
    // Maps each new code's key to the old code that first produced it; a later new code with the
    // same key is reported as "first e later (new)".
    QHash<QString, QString> vistos;
    QStringList r;
    for (const Novo& n : novos) {
      const QString chave = ChaveCodigo(n.novo);
      if (vistos.contains(chave))
        r << QStringLiteral("%1 e %2 (%3)").arg(vistos.value(chave), n.antigo, n.novo);
      else
        vistos.insert(chave, n.antigo);
    }
    // Each new code in the column's own collation, so that its key is used.
    const Colacao co = LerColacao(l_, tabela, campo);
    // With a known collation the parameter is converted into the column's character set and
    // collation, so the comparison can use the column's key; otherwise a plain placeholder is
    // used.
    const QString valor =
        co.co.isEmpty() ? QStringLiteral("?") : QStringLiteral("convert(? using %1) collate %2").arg(co.cs, co.co);
    std::vector<std::pair<QString, QString>> existentes;  // old code, the target's code
    constexpr size_t kPorConsulta = 1000;
    // Batches of 1000: 2500 new codes take three queries, for positions 0–999, 1000–1999 and
    // 2000–2499.
    for (size_t de = 0; de < novos.size(); de += kPorConsulta) {
      const size_t ate = std::min(novos.size(), de + kPorConsulta);
      QStringList marcas;
      QVariantList valores;
      for (size_t k = de; k < ate; ++k) {
        marcas << valor;
        valores << novos[k].novo;
      }
      QSqlQuery q = tabrivo::Executar(l_,
                                      QStringLiteral("select %1 from %2 where %1 in (")
                                              .arg(CitarNome(campo), CitarNome(tabela)) +
                                          marcas.join(QLatin1Char(',')) + QLatin1Char(')'),
                                      valores);
      while (q.next()) {
        const QString d = Texto(q.value(0));
        // Names the old code whose new code matched. If no key in vistos matches, the target's own
        // code is shown in its place.
        existentes.emplace_back(vistos.value(ChaveCodigo(d), d), d);
      }
    }
    // Sorting by old code gives the message a fixed order, whatever order the batches return.
    std::sort(existentes.begin(), existentes.end());
    for (const auto& [antigo, d] : existentes) r << QStringLiteral("%1 (%2 já existe)").arg(antigo, d);
    return r;
  };
  const QStringList cr = repetidos(clientes, QStringLiteral("clientes"), QStringLiteral("codcliente"));
  if (!cr.isEmpty())
    return falha(QStringLiteral("Os novos códigos destes clientes já existem na base de dados: %1. Indique outro "
                                "primeiro cliente.")
                     .arg(Lista(cr)));
  const QStringList pr = repetidos(processos, QStringLiteral("processos"), QStringLiteral("codprocesso"));
  if (!pr.isEmpty())
    return falha(QStringLiteral("Estes processos teriam o mesmo novo código: %1. Nada foi alterado.").arg(Lista(pr)));
  // Each new code fits every column that stores one, and is a folder name.
  try {
    // Both the length check and the folder-name check report failure by throwing ErroTabrivo. The
    // first code that fails stops the loop, and its description becomes the message.
    const int maxCli = ComprimentoMaximoCodigo(l_, TipoCodigo::Cliente);
    const int maxPro = ComprimentoMaximoCodigo(l_, TipoCodigo::Processo);
    for (const Novo& n : clientes) {
      VerificarComprimentoCodigo(n.novo, maxCli);
      SistemaFicheiros::VerificarSegmento(n.novo);
    }
    for (const Novo& n : processos) {
      VerificarComprimentoCodigo(n.novo, maxPro);
      SistemaFicheiros::VerificarSegmento(n.novo);
    }
  } catch (const ErroTabrivo& e) {
    return falha(e.Descricao() + QStringLiteral(" Nada foi alterado."));
  }
  // The work codes ("z" + the origin's code) fit the columns that keep them.
  for (const auto& [campo, tabela, novos] :
       {std::tuple{p_.campoClientes, QStringLiteral("clientes"), &clientes},
        std::tuple{p_.campoProcessos, QStringLiteral("processos"), &processos}}) {
    // Without a configured column there is no work code to check.
    if (campo.isEmpty()) continue;
    // -1: not a column of text, which a code does not fit.
    const int max = ObterTotal(l_, QStringLiteral("coalesce(character_maximum_length, -1)"),
                               QStringLiteral("information_schema.columns"),
                               QStringLiteral("table_schema = database() and table_name = ? and column_name = ?"),
                               {tabela, campo})
                        .toInt();
    QStringList grandes;
    for (const Novo& n : *novos)
      if (n.antigo.toUcs4().size() + 1 > max) grandes << n.antigo;
    if (!grandes.isEmpty())
      return falha(QStringLiteral("Estes códigos, com o prefixo \"z\", não cabem no campo %1 da tabela %2: %3. Nada foi "
                                  "alterado.")
                       .arg(campo, tabela, Lista(grandes)));
  }
  // A folder of a new client code that is already there would mix another record's documents
  // with the merged ones.
  QStringList existentes;
  // Looks for a folder named after the new code under raizDocumentos.
  for (const Novo& n : clientes)
    if (fs_.ExisteEntrada(SistemaFicheiros::Juntar(p_.raizDocumentos, n.novo))) existentes << n.novo;
  if (!existentes.isEmpty())
    return falha(QStringLiteral("Já existem pastas de documentos com os novos códigos destes clientes: %1. Retire-as "
                                "ou indique outro primeiro cliente.")
                     .arg(Lista(existentes)));
  // The counts are set only after every check has passed.
  r_.clientes = static_cast<qint64>(clientes.size());
  r_.processos = static_cast<qint64>(processos.size());
  return true;
}

// Lists the chosen managers' processes whose client is null or is not among the merged clients,
// ordered by code. The client code is compared in the merged set's collation.
void Juncao::LerProcessosDeixados() {
  const Conjuntos c = ConjuntosDaOrigem();
  Colacao pc = LerColacao(origem_, QStringLiteral("processos"), QStringLiteral("codcliente"));
  Sql s;
  s << QStringLiteral("select p.codprocesso from ") << Origem(QStringLiteral("processos"))
    << QStringLiteral(" p where p.responsavel in ") << separar::ListaGestores(p_.gestores)
    << QStringLiteral(" and (p.codcliente is null or ") << ComoPlano(QStringLiteral("p.codcliente"), pc, c.colacaoClientes)
    << QStringLiteral(" not in (") << c.clientes << QStringLiteral(")) order by p.codprocesso");
  QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
  r_.processosSemCliente.clear();
  while (q.next()) r_.processosSemCliente << Texto(q.value(0));
}

// Every table advances the progress count, including tables skipped because the origin or the
// target lacks them. The rule's joins follow the alias t, and a query with no row counts 0.
void Juncao::ContarTabelas(const Conjuntos& c) {
  const QStringList tabelas = TabelasJuntadas();
  const qint64 total = tabelas.size();
  qint64 n = 0;
  for (const QString& t : tabelas) {
    i_.Progresso(QStringLiteral("A contar a tabela %1 (%2 de %3)").arg(t).arg(n + 1).arg(total), n, total);
    ++n;
    if (!TabelasOrigem().contains(t) || !TabelasDestino().contains(t)) continue;
    const RegraTabela g = RegraJuntar(origem_, CitarNome(p_.bdOrigem), t, c, p_.gestores);
    Sql s;
    s << QStringLiteral("select count(*) from ") << Origem(t) << QStringLiteral(" t") << g.juncoes
      << QStringLiteral(" where ") << g.condicao;
    QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
    r_.tabelas.push_back({t, q.next() ? q.value(0).toLongLong() : 0});
  }
}

// Maps each origin client to a flat list of (old process, new process) pairs. For each client with
// a folder under pastaDocumentos, the client's GERAL folder and each existing process folder are
// paired with their places under the new client code in raizDocumentos.
std::vector<PastaCopiada> Juncao::PastasPrevistas(const Sql& sc, const QString& ordem, const Sql& sp) {
  std::vector<PastaCopiada> r;
  QHash<QString, QStringList> processos;  // origin client -> origin process, new process
  QSqlQuery q = tabrivo::Executar(l_, sp.texto, sp.valores);
  while (q.next()) processos[Texto(q.value(0))] << Texto(q.value(2)) << Texto(q.value(3));
  QSqlQuery c = tabrivo::Executar(l_, sc.texto + QStringLiteral(" order by ") + ordem, sc.valores);
  while (c.next()) {
    const QString antigo = Texto(c.value(0)), novo = Texto(c.value(1));
    QString origem;
    try {
      origem = fs_.Entrada(p_.pastaDocumentos, antigo);
    } catch (const ErroTabrivo&) {
      continue;  // a code that is no folder name has no folder
    }
    if (!fs_.ExistePasta(origem)) continue;
    const QString destino = SistemaFicheiros::Juntar(p_.raizDocumentos, novo);
    const QString geral = fs_.Entrada(origem, QStringLiteral("GERAL"));
    if (fs_.ExistePasta(geral)) r.push_back({geral, destino + QStringLiteral("/GERAL")});
    const QStringList& ps = processos.value(antigo);
    // Steps through the pairs; the k + 1 bound stops at a lone trailing entry.
    for (qsizetype k = 0; k + 1 < ps.size(); k += 2) {
      try {
        // A process code that is not a valid folder name makes Entrada throw; that process is
        // skipped and the remaining ones are still checked.
        const QString pasta = fs_.Entrada(origem, ps[k]);
        if (fs_.ExistePasta(pasta)) r.push_back({pasta, SistemaFicheiros::Juntar(destino, ps[k + 1])});
      } catch (const ErroTabrivo&) {
      }
    }
  }
  return r;
}

bool Juncao::SimularContinuacao() {
  // Returns false, so that Simular starts afresh, when a restart is asked for or no saved plan
  // with state exists. Otherwise the saved parameters replace the given ones before the origin is
  // reopened.
  if (p_.anterior == AnteriorPlano::Recomecar || !plano_.Existe() || !plano_.TemEstado()) return false;
  LerParametros();
  origem_ = AbrirLigacao(p_.definicoes, p_.bdOrigem);
  // The client and process counts come from the saved mapping tables, not from the origin.
  r_.clientes = ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(kMapaClientes)).toLongLong();
  r_.processos = ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(kMapaProcessos)).toLongLong();
  r_.juncaoEncontrada = kJuncaoEncontrada.arg(p_.bdOrigem).arg(r_.clientes).arg(r_.processos);
  LerProcessosDeixados();
  if (plano_.Feito(kPassoPublicado)) return true;  // only the clean-up is left
  // Once the copies are staged, the preview shows each staged table's row count; before that, the
  // tables are counted with the rules built from the saved mapping.
  if (plano_.Feito(kPassoCopias)) {
    // The staged rows are the ones published.
    for (const QString& t : TabelasJuntadas())
      if (TabelasDestino().contains(t) && TabelasDestino().contains(Copia(t)))
        r_.tabelas.push_back({t, ObterTotal(l_, QStringLiteral("count(*)"), CitarNome(Copia(t))).toLongLong()});
  } else {
    ContarTabelas(ConjuntosDoMapa());
  }
  // The folders of the clients whose folders are not copied yet.
  Sql sc, sp;
  // Only mapping rows with Convertido = 0 are read. Publicar sets Convertido to 1 on both mappings
  // in its transaction.
  sc << QStringLiteral("select c.codcliente1, c.codcliente2 from ") << CitarNome(kMapaClientes)
     << QStringLiteral(" c where c.Convertido = 0");
  sp << QStringLiteral("select codcliente1, codcliente2, codprocesso1, codprocesso2 from ") << CitarNome(kMapaProcessos)
     << QStringLiteral(" where Convertido = 0");
  r_.pastas = PastasPrevistas(sc, QStringLiteral("c.codcliente1"), sp);
  return true;
}

// On a fresh run, the origin connection, digit count and first client are set before Verificar
// runs. A failed check returns r_ with desistiu set and no counts.
ResultadoJuntarClientes Juncao::Simular() {
  if (!VerificarPastasGestores()) return r_;
  if (SimularContinuacao()) return r_;
  origem_ = AbrirLigacao(p_.definicoes, p_.bdOrigem);
  // Reads DigitosCodCliente from configescritorio before PrimeiroCliente is called.
  digitos_ = ObterTotal(l_, QStringLiteral("DigitosCodCliente"), QStringLiteral("configescritorio")).toInt();
  p_.primeiroCliente = PrimeiroCliente();
  if (!Verificar()) return r_;
  LerProcessosDeixados();
  ContarTabelas(ConjuntosDaOrigem());
  r_.pastas = PastasPrevistas(SelectClientes(), QStringLiteral("c.codcliente"), SelectProcessos());
  return r_;
}

}  // namespace tabrivo::juntarclientes::interno
