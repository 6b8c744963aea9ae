// The run of the folder import: one transaction per client, committed once its folders and
// documents are in place, and the work table that tells a later run which origin folders
// are done.
#include "maintenance/ImportarProcessos.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/CopiaDocumentos.h"
#include "maintenance/ImportarProcessosInterno.h"

namespace tabrivo::importar {

namespace {

void CriarTabelaTrabalho(Ligacao& ligacao) {
  Executar(ligacao, QStringLiteral("create table if not exists ") + kTabelaTrabalho +
                        QStringLiteral(" (id int not null auto_increment primary key, origem varchar(2000) not null, "
                                       "pasta varchar(2000) not null, codcliente varchar(50) not null, "
                                       "feito int not null default 0) engine=InnoDB default charset=utf8mb4"));
}

// True when a document path of the database points into the client folder of codigo.
bool TemDocumentos(Ligacao& ligacao, const QString& codigo) {
  if (!ExisteTabela(ligacao, QStringLiteral("arqdoc"))) return false;
  const QString prefixo = QStringLiteral("Pendentes\\") + codigo + QLatin1Char('\\');
  return ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("arqdoc"),
                    QStringLiteral("left(caminho, ?) = ?"), {prefixo.size(), prefixo})
             .toLongLong() > 0;
}

// A client that a killed run had started is not in the database (its transaction never
// committed); what it had copied is removed, so the next run makes it again under the
// same code. A folder that another client has taken since, or that documents point into,
// is left alone.
void LimparSobras(Ligacao& ligacao, const QString& raiz, const std::vector<RegistoTrabalho>& trabalho) {
  for (const RegistoTrabalho& r : trabalho) {
    if (r.feito) continue;
    const bool cliente = ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes"),
                                    QStringLiteral("codcliente = ?"), {r.codigo})
                             .toLongLong() > 0;
    SistemaFicheiros::VerificarSegmento(r.codigo);
    const QString pasta = SistemaFicheiros::ResolverSemCaso(raiz, r.codigo);
    if (!cliente && !TemDocumentos(ligacao, r.codigo) && (QFileInfo::exists(pasta) || QFileInfo(pasta).isSymLink())) {
      SistemaFicheiros fs;
      fs.ApagarPastaSemSeguirLigacoes(pasta);
    }
    Executar(ligacao, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where id = ?"), {r.id});
  }
}

struct Instrucoes {
  QString cliente;
  QString processos;
};

Instrucoes Preparadas(const Escolhas& e) {
  Instrucoes r;
  r.cliente = QStringLiteral("insert into clientes (codcliente,nome,gestor,iva,vh,tipocliente,historico") +
              (e.campoClientes.isEmpty() ? QString() : QLatin1Char(',') + e.campoClientes) +
              QStringLiteral(") values (?,?,?,?,0,?,0") + (e.campoClientes.isEmpty() ? QString() : QStringLiteral(",?")) +
              QLatin1Char(')');
  r.processos = QStringLiteral("(codcliente,codprocesso,natureza,contraria,responsavel,departamento,iva,vh,terminado") +
                (e.campoProcessos.isEmpty() ? QString() : QLatin1Char(',') + e.campoProcessos) + QLatin1Char(')');
  return r;
}

// A client's row in the work table, not yet done.
qint64 Registar(Ligacao& ligacao, const QString& origem, const ClientePlano& c) {
  return Executar(ligacao,
                  QStringLiteral("insert into ") + kTabelaTrabalho +
                      QStringLiteral(" (origem, pasta, codcliente, feito) values (?, ?, ?, 0)"),
                  {origem, c.pasta, c.codigo})
      .lastInsertId()
      .toLongLong();
}

QVariant Nulo(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// An empty text is written as an empty text, not as Null.
QVariant Vazio(const QString& s) { return s.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(s); }

// The rows of one client (the caller holds the transaction).
void InserirLinhas(Ligacao& ligacao, const Instrucoes& sql, const Escolhas& e, const ParametrosImportarProcessos& p,
                   const ClientePlano& c) {
  QVariantList cliente{c.codigo, c.nome, p.gestor, e.iva,
                       p.singular ? QStringLiteral("S") : QStringLiteral("C")};
  if (!e.campoClientes.isEmpty()) cliente << c.pasta;
  Executar(ligacao, sql.cliente, cliente);
  if (c.processos.empty()) return;
  std::vector<QVariantList> linhas;
  for (const ProcessoPlano& pr : c.processos) {
    QVariantList l{c.codigo, pr.codigo, Vazio(pr.natureza), Vazio(pr.contraria), p.responsavel, p.departamento, e.iva, 0, 0};
    if (!e.campoProcessos.isEmpty()) l << Nulo(pr.caminhoAntigo);
    linhas.push_back(std::move(l));
  }
  tabrivo::InserirLinhas(ligacao, QStringLiteral("processos"), sql.processos, linhas);
}

}  // namespace

ResultadoImportarProcessos Processar(Ligacao& ligacao, Interacao& interacao, const ParametrosImportarProcessos& p) {
  VerificarEscolhas(p);
  if (!p.raizDocumentos.isEmpty() && QFileInfo(p.raizDocumentos).isDir())
    LimparSobras(ligacao, p.raizDocumentos, LerTrabalho(ligacao));
  Escolhas e;
  ResultadoImportarProcessos r;
  r.plano = Planear(ligacao, p, LerTrabalho(ligacao), e);
  const PlanoImportacao& plano = r.plano;
  for (const auto& [pasta, codigo] : plano.jaImportadas)
    interacao.Progresso(QStringLiteral("A pasta \"%1\" já foi importada para o cliente %2; fica como está.")
                            .arg(pasta, codigo));
  if (!plano.clientes.empty()) CriarTabelaTrabalho(ligacao);

  const Instrucoes sql = Preparadas(e);
  qint64 idSeguinte = -1;
  const qint64 total = static_cast<qint64>(plano.clientes.size());
  for (qint64 n = 0; n < total; ++n) {
    if (interacao.Cancelado()) {
      r.cancelado = true;
      break;
    }
    const ClientePlano& c = plano.clientes[static_cast<size_t>(n)];
    const QString linha = QStringLiteral("Cliente %1 de %2: %3 (%4)").arg(n + 1).arg(total).arg(c.nome, c.codigo);
    auto progresso = [&] {
      if (plano.ficheiros > 0)
        interacao.Progresso(linha + QStringLiteral("; ficheiros copiados: %1 de %2 (%3 bytes)")
                                        .arg(r.ficheiros)
                                        .arg(plano.ficheiros)
                                        .arg(r.bytes),
                            r.ficheiros, plano.ficheiros);
      else
        interacao.Progresso(linha, n, total);
    };
    progresso();

    // Recorded as started before anything of it exists, so that a kill leaves a trace of the
    // folder it may have begun to fill: the first on its own, each of the others committed
    // with the client before it.
    const qint64 id = idSeguinte >= 0 ? idSeguinte : Registar(ligacao, e.origem, c);
    idSeguinte = -1;
    const QString pastaCliente = SistemaFicheiros::Juntar(p.raizDocumentos, c.codigo);
    bool criada = false;
    try {
      EmTransacao(ligacao, [&] {
        InserirLinhas(ligacao, sql, e, p, c);
        Executar(ligacao, QStringLiteral("update ") + kTabelaTrabalho + QStringLiteral(" set feito = 1 where id = ?"),
                 {id});
        CriarPastaNova(pastaCliente);
        criada = true;
        const QDir dir(pastaCliente);
        for (const QString& s : c.pastas) CriarPastaNova(dir.filePath(s));
        for (const CopiaPlano& cp : c.copias)
          CopiarConteudo(cp.origem, dir.filePath(cp.destino), cp.tudo, [&](qint64 bytes) {
            ++r.ficheiros;
            r.bytes += bytes;
            progresso();
          });
        if (n + 1 < total) idSeguinte = Registar(ligacao, e.origem, plano.clientes[static_cast<size_t>(n + 1)]);
        return true;
      });
    } catch (const ErroTabrivo& erro) {
      idSeguinte = -1;
      QString limpeza;
      try {
        if (criada) SistemaFicheiros().ApagarPastaSemSeguirLigacoes(pastaCliente);
        Executar(ligacao, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where id = ?"), {id});
      } catch (const ErroTabrivo& outro) {
        limpeza = QStringLiteral(" Não foi possível limpar o que ficou: ") + outro.Descricao();
      }
      throw ErroTabrivo(QStringLiteral("A importação parou na pasta \"%1\" (cliente %2): %3 Nada desta pasta foi "
                                       "importado; os %4 clientes anteriores ficaram importados.%5")
                            .arg(c.pasta, c.codigo, erro.Descricao())
                            .arg(r.importados)
                            .arg(limpeza),
                        erro.Numero());
    }
    ++r.importados;
  }
  if (!r.cancelado && ExisteTabela(ligacao, kTabelaTrabalho)) {
    Executar(ligacao, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where origem = ?"), {e.origem});
    if (ObterTotal(ligacao, QStringLiteral("count(*)"), kTabelaTrabalho).toLongLong() == 0)
      Executar(ligacao, QStringLiteral("drop table ") + kTabelaTrabalho);
  }
  return r;
}

}  // namespace tabrivo::importar
