// The run of the folder import: one transaction per client, committed once its folders and
// documents are in place, and the work table that tells a later run which origin folders
// are done.
#include "maintenance/ImportarProcessos.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <map>
#include <optional>

#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/CopiaDocumentos.h"
#include "maintenance/ImportarProcessosInterno.h"
#include "maintenance/TrabalhoAoLado.h"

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

QVariant Nulo(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// An empty text is written as an empty text, not as Null.
QVariant Vazio(const QString& s) { return s.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(s); }

// The statements of a run, each prepared once on the run's connection and executed for
// every client.
class Instrucoes {
 public:
  Instrucoes(Ligacao& ligacao, const Escolhas& e, const ParametrosImportarProcessos& p) : l_(ligacao), e_(e), p_(p) {
    cliente_ = Preparar(QStringLiteral("insert into clientes (codcliente,nome,gestor,iva,vh,tipocliente,historico") +
                        (e.campoClientes.isEmpty() ? QString() : QLatin1Char(',') + e.campoClientes) +
                        QStringLiteral(") values (?,?,?,?,0,?,0") +
                        (e.campoClientes.isEmpty() ? QString() : QStringLiteral(",?")) + QLatin1Char(')'));
    registar_ = Preparar(QStringLiteral("insert into ") + kTabelaTrabalho +
                         QStringLiteral(" (origem, pasta, codcliente, feito) values (?, ?, ?, 0)"));
    feito_ = Preparar(QStringLiteral("update ") + kTabelaTrabalho + QStringLiteral(" set feito = 1 where id = ?"));
  }

  // A client's row in the work table, not yet done.
  qint64 Registar(const ClientePlano& c) {
    Correr(registar_, {e_.origem, c.pasta, c.codigo});
    return registar_.lastInsertId().toLongLong();
  }

  void Feito(qint64 id) { Correr(feito_, {id}); }

  // The rows of one client (the caller holds the transaction).
  void InserirLinhas(const ClientePlano& c) {
    QVariantList cliente{c.codigo, c.nome, p_.gestor, e_.iva, p_.singular ? QStringLiteral("S") : QStringLiteral("C")};
    if (!e_.campoClientes.isEmpty()) cliente << c.pasta;
    Correr(cliente_, cliente);
    // In groups, so that no statement has too many placeholders.
    constexpr size_t kPorInsert = 500;
    for (size_t inicio = 0; inicio < c.processos.size(); inicio += kPorInsert) {
      const size_t fim = std::min(c.processos.size(), inicio + kPorInsert);
      QVariantList valores;
      for (size_t k = inicio; k < fim; ++k) {
        const ProcessoPlano& pr = c.processos[k];
        valores << c.codigo << pr.codigo << Vazio(pr.natureza) << Vazio(pr.contraria) << p_.responsavel
                << p_.departamento << e_.iva;
        if (!e_.campoProcessos.isEmpty()) valores << Nulo(pr.caminhoAntigo);
      }
      Correr(Processos(static_cast<int>(fim - inicio)), valores);
    }
  }

 private:
  QSqlQuery Preparar(const QString& sql) {
    QSqlQuery q(l_.bd());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) Falhar(q);
    return q;
  }

  static void Correr(QSqlQuery& q, const QVariantList& valores) {
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) Falhar(q);
  }

  [[noreturn]] static void Falhar(const QSqlQuery& q) {
    const QSqlError erro = q.lastError();
    const QString texto = erro.databaseText().trimmed();
    bool ok = false;
    const long numero = erro.nativeErrorCode().toLong(&ok);
    throw ErroTabrivo(texto.isEmpty() ? erro.text().trimmed() : texto, ok && numero != 0 ? numero : ErroPrograma);
  }

  // The insert of n processes, prepared once for each n met.
  QSqlQuery& Processos(int n) {
    auto it = processos_.find(n);
    if (it != processos_.end()) return it->second;
    const QString linha = e_.campoProcessos.isEmpty() ? QStringLiteral("(?,?,?,?,?,?,?,0,0)")
                                                      : QStringLiteral("(?,?,?,?,?,?,?,0,0,?)");
    QStringList linhas;
    for (int k = 0; k < n; ++k) linhas << linha;
    return processos_
        .emplace(n, Preparar(QStringLiteral("insert into processos (codcliente,codprocesso,natureza,contraria,"
                                            "responsavel,departamento,iva,vh,terminado") +
                             (e_.campoProcessos.isEmpty() ? QString() : QLatin1Char(',') + e_.campoProcessos) +
                             QStringLiteral(") values ") + linhas.join(QLatin1Char(','))))
        .first->second;
  }

  Ligacao& l_;
  const Escolhas& e_;
  const ParametrosImportarProcessos& p_;
  QSqlQuery cliente_, registar_, feito_;
  std::map<int, QSqlQuery> processos_;
};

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

  std::optional<Instrucoes> sql;
  if (!plano.clientes.empty()) sql.emplace(ligacao, e, p);
  qint64 idSeguinte = -1;
  TrabalhoAoLado copia;
  const qint64 total = static_cast<qint64>(plano.clientes.size());
  for (qint64 n = 0; n < total; ++n) {
    if (interacao.Cancelado()) {
      r.cancelado = true;
      break;
    }
    const ClientePlano& c = plano.clientes[static_cast<size_t>(n)];
    // The line is made once per client; each file copied reports the count against it.
    const QString linha =
        plano.ficheiros > 0
            ? QStringLiteral("Cliente %1 de %2: %3 (%4); copiados até aqui: %5 de %6 ficheiros, %7 de %8 bytes")
                  .arg(n + 1)
                  .arg(total)
                  .arg(c.nome, c.codigo)
                  .arg(r.ficheiros)
                  .arg(plano.ficheiros)
                  .arg(r.bytes)
                  .arg(plano.bytes)
            : QStringLiteral("Cliente %1 de %2: %3 (%4)").arg(n + 1).arg(total).arg(c.nome, c.codigo);
    auto progresso = [&] {
      if (plano.ficheiros > 0)
        interacao.Progresso(linha, r.ficheiros, plano.ficheiros);
      else
        interacao.Progresso(linha, n, total);
    };
    progresso();

    // Recorded as started before anything of it exists, so that a kill leaves a trace of the
    // folder it may have begun to fill: the first on its own, each of the others committed
    // with the client before it.
    const qint64 id = idSeguinte >= 0 ? idSeguinte : sql->Registar(c);
    idSeguinte = -1;
    const QString pastaCliente = SistemaFicheiros::Juntar(p.raizDocumentos, c.codigo);
    std::atomic<bool> criada{false};
    try {
      EmTransacao(ligacao, [&] {
        // The folders and files are made beside the statements (the progress reports come
        // from there meanwhile); the transaction commits once both are done.
        copia.Iniciar([&] {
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
        });
        sql->InserirLinhas(c);
        sql->Feito(id);
        if (n + 1 < total) idSeguinte = sql->Registar(plano.clientes[static_cast<size_t>(n + 1)]);
        copia.Esperar();
        return true;
      });
    } catch (const ErroTabrivo& erro) {
      copia.Parar();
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
  if (!r.cancelado) {
    if (plano.ficheiros > 0)
      ProgressoTerminado(interacao,
                         QStringLiteral("Clientes importados: %1 de %1; copiados %2 de %2 ficheiros, %3 de %3 bytes")
                             .arg(total)
                             .arg(plano.ficheiros)
                             .arg(plano.bytes),
                         plano.ficheiros);
    else
      ProgressoTerminado(interacao, QStringLiteral("Clientes importados: %1 de %1").arg(total), total);
  }
  if (!r.cancelado && ExisteTabela(ligacao, kTabelaTrabalho)) {
    Executar(ligacao, QStringLiteral("delete from ") + kTabelaTrabalho + QStringLiteral(" where origem = ?"), {e.origem});
    if (ObterTotal(ligacao, QStringLiteral("count(*)"), kTabelaTrabalho).toLongLong() == 0)
      Executar(ligacao, QStringLiteral("drop table ") + kTabelaTrabalho);
  }
  return r;
}

}  // namespace tabrivo::importar
