#include "maintenance/CompactarClientes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <iterator>

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/JuntarProcessos.h"
#include "maintenance/MarcasConvertido.h"
#include "maintenance/MudarCodigo.h"
#include "maintenance/MudarPasta.h"

namespace tabrivo::compactar {

namespace {

// The plan: every client with its new code (and whether it is converted), and beside it
// the processes that get new codes, the document folders whose paths follow them, and the
// state of the run. The tables are filled under the "_novo" names and renamed in one step
// once complete, so tmp_compactar_clientes exists only with a whole plan beside it. A plan
// table without the state table comes from an earlier version and is continued client by
// client.
const QString kTabela = QStringLiteral("tmp_compactar_clientes");
const QString kProcessos = QStringLiteral("tmp_compactar_processos");
const QString kCaminhos = QStringLiteral("tmp_compactar_caminhos");
const QString kEstado = QStringLiteral("tmp_compactar_estado");
const QString kSufixoNovo = QStringLiteral("_novo");
const QString kGeral = QStringLiteral("GERAL");

// The codes that clients and processes hold while the unique codes are swapped; no real
// code may begin like this.
const QString kTemporario = QStringLiteral("~#");

// Clients marked converted per statement.
constexpr int kMarcasPorLote = 500;

// The rows that follow a client and its processes in the database pass: the code columns
// each table holds. Besides the tables a compaction always carried, every table of the
// product that stores a client or process code: left behind, its rows would belong to
// whichever client or process gets that code next.
struct TabelaPassagem {
  const char* tabela;
  bool cliente;   // codcliente (the client's new code, or that of the process of the row)
  bool processo;  // codprocesso
  bool caminho;   // caminho (when the folders move)
  bool popup;     // popups.chave of the rows whose tabela names the owner
};
constexpr TabelaPassagem kPassagem[] = {
    {"agenda", true, true, false, false},
    {"contas", true, true, false, false},
    {"outros", false, true, false, false},
    {"arqdoc", true, true, true, false},
    {"documentos", true, false, false, false},
    {"clientesassociados", true, false, false, false},
    {"clientescontactos", true, false, false, false},
    {"contasc", false, true, false, false},
    {"credores", false, true, false, false},
    {"documentoslinhas", false, true, false, false},
    {"inventario", false, true, false, false},
    {"logs", true, true, false, false},
    {"planos", true, true, false, false},
    {"avencas", true, false, false, false},
    {"checklist", true, true, false, false},
    {"ficheiros", true, true, false, false},
    {"notificacoes", true, true, false, false},
    {"negocios", false, true, false, false},
    {"documentosflinhas", false, true, false, false},
    {"orgaosinsolvencia", false, true, false, false},
    {"popups", false, false, false, true},
};

// The client-keyed rows that follow a client, in the order they change.
constexpr const char* kTabelasCliente[] = {
    "agenda", "contas", "arqdoc", "documentos", "clientesassociados", "clientescontactos", "logs", "planos"};

// The rows a process takes along; the first group also changes the client of the row.
struct TabelaProcesso {
  const char* tabela;
  bool mudaCliente;
};
constexpr TabelaProcesso kTabelasProcesso[] = {
    {"processos", true},   {"agenda", true},   {"contas", true},    {"outros", false},
    {"arqdoc", true},      {"contasc", false}, {"credores", false}, {"documentoslinhas", false},
    {"inventario", false}, {"logs", true},     {"planos", true},
};

// The other tables that store a client or process code (as in the database pass).
constexpr const char* kOutrasTabelasCliente[] = {"avencas", "checklist", "ficheiros", "notificacoes"};
constexpr TabelaProcesso kOutrasTabelasProcesso[] = {
    {"checklist", true}, {"ficheiros", true},          {"notificacoes", true},
    {"negocios", false}, {"documentosflinhas", false}, {"orgaosinsolvencia", false},
};

bool Escolhido(const QString& campo) {
  const QString c = campo.trimmed();
  return !c.isEmpty() && c != QStringLiteral("<Escolher>");
}

class Compactacao {
 public:
  Compactacao(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao, const ParametrosCompactar& p)
      : l_(ligacao), fs_(fs), i_(interacao), p_(p) {
    progresso_.setFileName(p.ficheiroProgresso.isEmpty()
                               ? QDir(PastaAplicacao()).filePath(QStringLiteral("tabrivo_compactacao.log"))
                               : p.ficheiroProgresso);
    if (Escolhido(p.campoClientes)) campoClientes_ = Campo(QStringLiteral("clientes"), p.campoClientes);
    if (Escolhido(p.campoProcessos)) campoProcessos_ = Campo(QStringLiteral("processos"), p.campoProcessos);
  }

  ResultadoCompactar Executar() {
    if (p_.simular) return Simular();
    // A long run must not hold locks on rows it only reads; the path statements write the
    // backslash of the stored paths as an escape sequence.
    tabrivo::Executar(l_, QStringLiteral("set session transaction isolation level read committed"));
    tabrivo::Executar(
        l_, QStringLiteral("set session sql_mode = replace(@@session.sql_mode, 'NO_BACKSLASH_ESCAPES', '')"));
    // Asked before anything changes; a question left unanswered stops the run.
    if (ExisteTabela(l_, kTabela)) {
      continuar_ = p_.anterior == Anterior::Continuar;
      if (p_.anterior == Anterior::Perguntar) {
        const Resposta resposta =
            i_.Perguntar(QStringLiteral("Deseja continuar a compactação anterior?"), Botoes::SimNao);
        if (resposta != Resposta::Sim && resposta != Resposta::Nao) {
          r_.desistiu = true;
          return r_;
        }
        continuar_ = resposta == Resposta::Sim;
      }
      if (!continuar_ && BaseDadosConvertida() &&
          ObterTotal(l_, QStringLiteral("count(*)"), kTabela, QStringLiteral("convertido=0")).toLongLong() >
              0) {
        // The clients already have their new codes; without the plan the folders still
        // under the old codes could not be found any more.
        i_.Mensagem(
            QStringLiteral("A base de dados já tem os códigos novos desta compactação e faltam mover pastas "
                           "de documentos. Continue a compactação para a terminar."));
        r_.desistiu = true;
        return r_;
      }
    }
    if (!CopiaSeguranca()) {
      r_.desistiu = true;
      return r_;
    }
    // The merge ended before the plan of an interrupted run was made.
    if (!continuar_ && p_.juntar != JuntarDuplicados::Nao && !Verificar_Clientes_Duplicados()) return r_;
    Compactar();
    if (!r_.cancelado) LogMensagem(QStringLiteral("Processamento terminado."));
    return r_;
  }

 private:
  // A column of the table, quoted; an unknown one stops the run before anything changes.
  QString Campo(const QString& tabela, const QString& campo) {
    return NomeCampo(l_, tabela, campo.trimmed());
  }

  void LogMensagem(const QString& texto) {
    i_.Progresso(texto);
    // A progress file that cannot be written is ignored. Each line is written at once, so
    // a run that stops leaves its lines up to that point; in the folder pass, with the
    // marks of the clients they belong to (GravarRegistos).
    if (!progresso_.isOpen() && !progressoFalhou_)
      progressoFalhou_ = !progresso_.open(QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
    if (progressoFalhou_) return;
    linhasProgresso_ += (DataProgresso() + texto + QLatin1Char('\n')).toUtf8();
    if (!emGrupo_) GravarRegistos();
  }

  // "[date time]: " of now, worked out again only when the second changes.
  const QString& DataProgresso() {
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    if (agora != segundoProgresso_) {
      segundoProgresso_ = agora;
      dataProgresso_ = QLatin1Char('[') +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                       QStringLiteral("]: ");
    }
    return dataProgresso_;
  }

  // Writes the progress lines and the activity-log lines held back.
  void GravarRegistos() {
    if (!linhasProgresso_.isEmpty() && progresso_.isOpen()) progresso_.write(linhasProgresso_);
    linhasProgresso_.clear();
    EscreverLog(linhasActividade_);
    linhasActividade_.clear();
  }

  // The lines of a folder pass are held back and written with the marks of their clients
  // (and when the pass ends, however it ends): a run stopped in between repeats those
  // clients and writes their lines then.
  class RegistosEmGrupo {
   public:
    explicit RegistosEmGrupo(Compactacao& c) : c_(c) { c_.emGrupo_ = true; }
    ~RegistosEmGrupo() {
      c_.emGrupo_ = false;
      c_.GravarRegistos();
    }

   private:
    Compactacao& c_;
  };

  bool CopiaSeguranca() {
    if (p_.copia == nullptr) return true;
    const clsLigacaoBD& d = *p_.copia;
    const QString pasta = p_.pastaCopia.isEmpty() ? PastaAplicacao() : p_.pastaCopia;
    LogMensagem(QStringLiteral("Cópia de segurança da base de dados para ") + pasta);
    QString erro;
    bool ok = false;
    try {
      ok = CopiarBaseDados(d.Servidor(), d.Basedados(), d.Utilizador(), d.Password(), d.Porta(), pasta, erro,
                           &i_);
    } catch (const std::exception& e) {
      erro = QString::fromUtf8(e.what());
    }
    if (ok) return true;
    LogMensagem(QStringLiteral("Erro na cópia da base de dados: ") + erro);
    return i_.Perguntar(QStringLiteral("Não foi possível fazer a cópia de segurança da base de dados:\n") +
                            erro + QStringLiteral("\n\nDeseja continuar a compactação sem cópia?"),
                        Botoes::SimNao) == Resposta::Sim;
  }

  // The clients that share their name with another, each with the client it joins.
  std::vector<LinhaPlano> Duplicados() {
    std::vector<LinhaPlano> r;
    QSqlQuery q = tabrivo::Executar(
        l_,
        QStringLiteral("select codcliente, nome from clientes where nome in "
                       "(select nome from clientes group by nome having count(*) > 1) order by codcliente"));
    while (q.next()) {
      const QString codigo = Texto(q.value(0));
      QSqlQuery m = tabrivo::Executar(
          l_, QStringLiteral("select min(codcliente), max(codcliente) from clientes where nome=?"),
          {q.value(1)});
      if (!m.next()) continue;
      const QString alvo = Texto(m.value(p_.juntar == JuntarDuplicados::Primeira ? 0 : 1));
      if (!alvo.isEmpty() && alvo != codigo) r.push_back({codigo, alvo, true});
    }
    return r;
  }

  bool Verificar_Clientes_Duplicados() {
    LogMensagem(QStringLiteral("Verificar clientes duplicados..."));
    const std::vector<LinhaPlano> juntar = Duplicados();
    for (const LinhaPlano& linha : juntar) {
      if (r_.clientes > 0 && i_.Cancelado()) {
        r_.cancelado = true;
        return false;
      }
      MoverCliente(linha.antigo, linha.novo, true, false);
      ++r_.clientes;
    }
    LogMensagem(QStringLiteral("Fim verificação clientes duplicados..."));
    return true;
  }

  // Old -> new for every client in code order; a new code that a later client still holds
  // would merge two clients, so it stops the run before anything changes.
  static std::vector<LinhaPlano> Numerar(const QStringList& codigos) {
    std::vector<LinhaPlano> r;
    QSet<QString> pendentes;
    for (const QString& c : codigos) pendentes.insert(ChaveCodigo(c));
    int contador = 1;
    for (const QString& c : codigos) {
      const QString novo = QString::number(contador++).rightJustified(5, QLatin1Char('0'));
      pendentes.remove(ChaveCodigo(c));
      if (pendentes.contains(ChaveCodigo(novo)))
        throw ErroTabrivo(
            QStringLiteral("O cliente %1 ficaria com o código %2, que ainda pertence a outro cliente.")
                .arg(c, novo));
      r.push_back({c, novo, false});
    }
    return r;
  }

  QStringList Clientes() {
    QStringList r;
    QSqlQuery q =
        tabrivo::Executar(l_, QStringLiteral("select codcliente from clientes order by codcliente"));
    while (q.next()) r << Texto(q.value(0));
    return r;
  }

  ResultadoCompactar Simular() {
    std::vector<LinhaPlano> juntar;
    if (p_.juntar != JuntarDuplicados::Nao) juntar = Duplicados();
    if (ExisteTabela(l_, kTabela) && p_.anterior != Anterior::Recomecar) {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral("select codcliente1, codcliente2 from tmp_compactar_clientes where convertido=0 "
                             "order by codcliente1"));
      while (q.next()) r_.plano.push_back({Texto(q.value(0)), Texto(q.value(1)), false});
      return r_;
    }
    QSet<QString> saem;
    for (const LinhaPlano& l : juntar) saem.insert(l.antigo);
    QStringList ficam;
    for (const QString& c : Clientes())
      if (!saem.contains(c)) ficam << c;
    r_.plano = juntar;
    for (const LinhaPlano& l : Numerar(ficam)) r_.plano.push_back(l);
    return r_;
  }

  void Compactar() {
    if (ExisteTabela(l_, kTabela) && !continuar_) ApagarPlano(QString());
    if (!ExisteTabela(l_, kTabela)) CriarPlano();
    if (!ExisteTabela(l_, kEstado)) {
      CompactarPorCliente();
      return;
    }
    if (!BaseDadosConvertida() && !ConverterBaseDados()) {
      r_.cancelado = true;
      LogMensagem(QStringLiteral("Compactação interrompida; pode ser continuada."));
      return;
    }
    if (!MoverPastasEMarcar()) {
      r_.cancelado = true;
      LogMensagem(QStringLiteral("Compactação interrompida; pode ser continuada."));
      return;
    }
    ApagarPlano(QString());
  }

  // The plan of an earlier version, continued client by client.
  void CompactarPorCliente() {
    std::vector<LinhaPlano> plano;
    {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral("select codcliente1, codcliente2 from tmp_compactar_clientes where convertido=0 "
                             "order by codcliente1"));
      while (q.next()) plano.push_back({Texto(q.value(0)), Texto(q.value(1)), false});
    }
    if (p_.moverPastas) VerificarPastasGeral(plano);
    const qint64 total = static_cast<qint64>(plano.size());
    qint64 feitos = 0;
    for (const LinhaPlano& linha : plano) {
      if (feitos > 0 && i_.Cancelado()) {
        r_.cancelado = true;
        LogMensagem(QStringLiteral("Compactação interrompida; pode ser continuada."));
        return;
      }
      i_.Progresso(QStringLiteral("Cliente %1 para %2 (%3 de %4)")
                       .arg(linha.antigo, linha.novo)
                       .arg(feitos + 1)
                       .arg(total),
                   feitos, total);
      if (linha.antigo != linha.novo) {
        LogMensagem(QStringLiteral("Vai mover os processos do cliente ") + linha.antigo);
        MoverCliente(linha.antigo, linha.novo, false, true);
        if (!campoClientes_.isEmpty())
          tabrivo::Executar(l_,
                            QStringLiteral("update clientes set ") + campoClientes_ +
                                QStringLiteral("=? where codcliente=?"),
                            {linha.antigo, linha.novo});
      }
      tabrivo::Executar(l_,
                        QStringLiteral("update tmp_compactar_clientes set convertido=1 where codcliente1=?"),
                        {linha.antigo});
      ++feitos;
      ++r_.clientes;
    }
    if (ExisteTabela(l_, kTabela)) tabrivo::Executar(l_, QStringLiteral("drop table tmp_compactar_clientes"));
  }

  // ---- The plan and the set-based run -------------------------------------------------

  struct ProcessoPlano {
    QString antigo, novo;
    bool pasta = false;  // its folder exists under the old client's folder
  };
  struct ClientePlano {
    QString antigo, novo;
    bool geral = false;  // its GERAL folder exists
    std::vector<ProcessoPlano> processos;
    bool Muda() const { return antigo != novo; }
  };

  void ApagarPlano(const QString& sufixo) {
    for (const QString& t : {kTabela, kProcessos, kCaminhos, kEstado})
      tabrivo::Executar(l_, QStringLiteral("drop table if exists ") + CitarNome(t + sufixo));
  }

  bool BaseDadosConvertida() {
    if (!ExisteTabela(l_, kEstado)) return false;
    return ObterTotal(l_, QStringLiteral("feito"), kEstado, QStringLiteral("passo = 'bd'")).toLongLong() == 1;
  }

  bool PlanoComPastas() {
    return ObterTotal(l_, QStringLiteral("feito"), kEstado, QStringLiteral("passo = 'pastas'"))
               .toLongLong() == 1;
  }

  // Sequences in use by process codes, per text before one of their "." (case folded),
  // as ProximoProcesso finds them.
  class Sequencias {
   public:
    void Registar(const QString& codigo, int delta) {
      for (qsizetype i = codigo.indexOf(QLatin1Char('.')); i >= 0;
           i = codigo.indexOf(QLatin1Char('.'), i + 1)) {
        const QString prefixo = codigo.left(i);
        const qint64 n = juntar::Sequencia(prefixo, codigo);
        if (n < 0) continue;
        QHash<qint64, int>& s = usados_[prefixo.toCaseFolded()];
        if ((s[n] += delta) <= 0) s.remove(n);
      }
    }
    bool Usada(const QString& cliente, qint64 n) const {
      const auto it = usados_.constFind(cliente.toCaseFolded());
      return it != usados_.cend() && it->contains(n);
    }

   private:
    QHash<QString, QHash<qint64, int>> usados_;
  };

  // Text order as the database sorts codes (case and trailing blanks ignored).
  static bool Maior(const QString& a, const QString& b) { return ChaveCodigo(a).compare(ChaveCodigo(b)) > 0; }

  // The whole plan, worked out as the client-by-client run would meet the database: each
  // client in code order, its processes in code order, every new base taken after the
  // highest sequence of the client's codes at that moment and past any sequence in use.
  std::vector<ClientePlano> Planear() {
    i_.Progresso(QStringLiteral("A planear a compactação..."));
    std::vector<ClientePlano> plano;
    QHash<QString, size_t> posicao;  // exact old code -> place in the plan
    for (const LinhaPlano& l : Numerar(Clientes())) {
      if (l.antigo.startsWith(kTemporario) || l.novo.startsWith(kTemporario))
        throw ErroTabrivo(
            QStringLiteral("O código de cliente \"%1\" não pode ser compactado.").arg(l.antigo));
      posicao.insert(l.antigo, plano.size());
      plano.push_back({l.antigo, l.novo, false, {}});
    }

    Sequencias sequencias;
    QHash<QString, QString> maximoSemCliente;  // key of a client code no client holds -> its highest code
    {
      // Each process with its client as the database matches them (the two columns may be
      // of different collations).
      const QString dono =
          ComoPlano(QStringLiteral("p.codcliente"),
                    LerColacao(l_, QStringLiteral("processos"), QStringLiteral("codcliente")),
                    LerColacao(l_, QStringLiteral("clientes"), QStringLiteral("codcliente")));
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral("select p.codprocesso, p.codcliente, c.codcliente from processos p left join "
                             "clientes c on c.codcliente = ") +
                  dono + QStringLiteral(" order by c.codcliente, p.codprocesso"));
      while (q.next()) {
        const QString processo = Texto(q.value(0));
        if (processo.startsWith(kTemporario))
          throw ErroTabrivo(
              QStringLiteral("O código de processo \"%1\" não pode ser compactado.").arg(processo));
        sequencias.Registar(processo, 1);
        if (q.value(2).isNull()) {
          // A process whose client does not exist keeps its code, and still counts for a
          // client that gets that code.
          const QString dono = Texto(q.value(1));
          if (juntar::Sequencia(dono, processo) >= 0) maximoSemCliente[ChaveCodigo(dono)] = processo;
          continue;
        }
        const auto it = posicao.constFind(Texto(q.value(2)));
        if (it == posicao.cend()) continue;
        ClientePlano& c = plano[*it];
        if (c.Muda()) c.processos.push_back({processo, QString(), false});
      }
    }

    QHash<QString, QString> novos;  // key of a new process code -> old code
    for (ClientePlano& c : plano) {
      if (!c.Muda()) continue;
      QString maximo = maximoSemCliente.value(ChaveCodigo(c.novo));
      QString baseAnterior, baseNova;
      bool primeiro = true;
      for (ProcessoPlano& p : c.processos) {
        const juntar::PartesCodigo partes = juntar::SepararCodigo(c.antigo, p.antigo);
        if (primeiro || partes.base != baseAnterior) {
          qint64 n = std::max<qint64>(juntar::Sequencia(c.novo, maximo), 0) + 1;
          while (sequencias.Usada(c.novo, n)) ++n;
          baseNova = juntar::FormatarBase(c.novo, n);
          baseAnterior = partes.base;
          primeiro = false;
        }
        p.novo = baseNova + partes.sufixo;
        const auto repetido = novos.constFind(ChaveCodigo(p.novo));
        if (repetido != novos.cend())
          throw ErroTabrivo(QStringLiteral("Os processos %1 e %2 ficariam com o mesmo código %3.")
                                .arg(repetido.value(), p.antigo, p.novo));
        novos.insert(ChaveCodigo(p.novo), p.antigo);
        sequencias.Registar(p.antigo, -1);
        sequencias.Registar(p.novo, 1);
        if (juntar::Sequencia(c.novo, p.novo) >= 0 && (maximo.isEmpty() || Maior(p.novo, maximo)))
          maximo = p.novo;
      }
    }
    if (p_.moverPastas) PlanearPastas(plano);
    return plano;
  }

  // Which folders move, checked before anything changes: every destination must be free
  // when its turn comes (or be left by a folder that moved before it).
  void PlanearPastas(std::vector<ClientePlano>& plano) {
    i_.Progresso(QStringLiteral("A verificar as pastas de documentos..."));
    VerificarRaizDocumentos(fs_, p_.raizDocumentos);
    QSet<QString> livres;  // folders (client key / entry key) that moved away earlier in the plan
    auto chave = [](const QString& cliente, const QString& nome) {
      return ChaveCodigo(cliente) + QLatin1Char('/') + ChaveCodigo(nome);
    };
    auto verificar = [&](const QString& origem, const QString& c2, const QString& nome2) {
      const QString destino = fs_.Entrada(fs_.Entrada(p_.raizDocumentos, c2), nome2);
      if ((QFileInfo::exists(destino) || QFileInfo(destino).isSymLink()) &&
          !livres.contains(chave(c2, nome2)))
        throw ErroTabrivo(
            QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
                .arg(origem, destino));
    };
    for (ClientePlano& c : plano) {
      if (!c.Muda()) continue;
      SistemaFicheiros::VerificarSegmento(c.antigo);
      SistemaFicheiros::VerificarSegmento(c.novo);
      const QString pastaCliente = fs_.Entrada(p_.raizDocumentos, c.antigo);
      const QString geral = fs_.Entrada(pastaCliente, kGeral);
      if (fs_.ExistePasta(geral)) {
        verificar(geral, c.novo, kGeral);
        c.geral = true;
        livres.insert(chave(c.antigo, kGeral));
      }
      for (ProcessoPlano& p : c.processos) {
        SistemaFicheiros::VerificarSegmento(p.antigo);
        SistemaFicheiros::VerificarSegmento(p.novo);
        const QString origem = fs_.Entrada(pastaCliente, p.antigo);
        if (!fs_.ExistePasta(origem)) continue;
        verificar(origem, c.novo, p.novo);
        p.pasta = true;
        livres.insert(chave(c.antigo, p.antigo));
      }
    }
  }

  void CriarPlano() {
    const std::vector<ClientePlano> plano = Planear();
    i_.Progresso(QStringLiteral("A gravar o plano..."));
    ApagarPlano(kSufixoNovo);
    // Without the plan table, what is left of the others belongs to a run stopped between
    // its last drops; it would block the rename below.
    ApagarPlano(QString());
    const QString defCli = DefinicaoTexto(l_, QStringLiteral("clientes"), QStringLiteral("codcliente"));
    const QString defPro = DefinicaoTexto(l_, QStringLiteral("processos"), QStringLiteral("codprocesso"));
    const QString defCam = DefinicaoTexto(l_, QStringLiteral("arqdoc"), QStringLiteral("caminho"));
    const QString cli = CitarNome(kTabela + kSufixoNovo), pro = CitarNome(kProcessos + kSufixoNovo),
                  cam = CitarNome(kCaminhos + kSufixoNovo), est = CitarNome(kEstado + kSufixoNovo);
    tabrivo::Executar(l_, QStringLiteral("create table ") + cli +
                              QStringLiteral(" (codcliente1 varchar(50)") + defCli +
                              QStringLiteral(" default '', codcliente2 varchar(50)") + defCli +
                              QStringLiteral(" default '', convertido int default 0, ordem int not null, "
                                             "geral int not null default 0, temporario varchar(20)") +
                              defCli +
                              QStringLiteral(" null, key idx_tcc_codcliente1 (codcliente1), key "
                                             "idx_tcc_temporario (temporario), key idx_tcc_ordem (ordem))"));
    tabrivo::Executar(
        l_, QStringLiteral("create table ") + pro +
                QStringLiteral(" (ordem int not null, cliente int not null, codprocesso1 varchar(50)") +
                defPro + QStringLiteral(", codcliente2 varchar(50)") + defCli +
                QStringLiteral(", codprocesso2 varchar(50)") + defPro +
                QStringLiteral(", pasta int not null default 0, temporario varchar(20)") + defPro +
                QStringLiteral(", key idx_tcp_codprocesso1 (codprocesso1), key idx_tcp_temporario "
                               "(temporario))"));
    tabrivo::Executar(l_, QStringLiteral("create table ") + cam + QStringLiteral(" (cliente1 varchar(50)") +
                              defCam + QStringLiteral(", pasta1 varchar(50)") + defCam +
                              QStringLiteral(", destino varchar(110)") + defCam +
                              QStringLiteral(", key idx_tca_origem (cliente1, pasta1))"));
    tabrivo::Executar(l_, QStringLiteral("create table ") + est +
                              QStringLiteral(" (passo varchar(20) primary key, feito int)"));
    tabrivo::Executar(
        l_, QStringLiteral("insert into ") + est + QStringLiteral(" values ('bd', 0), ('pastas', ?)"),
        {p_.moverPastas ? 1 : 0});

    std::vector<QVariantList> clientes, processos, caminhos;
    QSet<QString> origens;  // a path segment pair is mapped once
    auto caminho = [&](const QString& c1, const QString& nome1, const QString& c2, const QString& nome2) {
      const QString k = ChaveCodigo(c1) + QLatin1Char('\\') + ChaveCodigo(nome1);
      if (origens.contains(k)) return;
      origens.insert(k);
      caminhos.push_back({c1, nome1, c2 + QLatin1Char('\\') + nome2});
    };
    qint64 ordemProcesso = 0;
    for (size_t i = 0; i < plano.size(); ++i) {
      const ClientePlano& c = plano[i];
      const int ordem = static_cast<int>(i);
      clientes.push_back({c.antigo, c.novo, ordem, c.geral ? 1 : 0,
                          c.Muda() ? QVariant(kTemporario + QString::number(ordem)) : QVariant()});
      if (!c.Muda()) continue;
      if (c.geral) caminho(c.antigo, kGeral, c.novo, kGeral);
      for (const ProcessoPlano& p : c.processos) {
        processos.push_back({ordemProcesso, ordem, p.antigo, c.novo, p.novo, p.pasta ? 1 : 0,
                             kTemporario + QString::number(ordemProcesso)});
        ++ordemProcesso;
        if (p.pasta) caminho(c.antigo, p.antigo, c.novo, p.novo);
      }
    }
    InserirLinhas(l_, cli, QStringLiteral("(codcliente1,codcliente2,ordem,geral,temporario)"), clientes);
    InserirLinhas(l_, pro,
                  QStringLiteral("(ordem,cliente,codprocesso1,codcliente2,codprocesso2,pasta,temporario)"),
                  processos);
    InserirLinhas(l_, cam, QStringLiteral("(cliente1,pasta1,destino)"), caminhos);
    // One step: the plan is there whole or not at all.
    QStringList nomes;
    for (const QString& t : {kTabela, kProcessos, kCaminhos, kEstado})
      nomes << CitarNome(t + kSufixoNovo) + QStringLiteral(" to ") + CitarNome(t);
    tabrivo::Executar(l_, QStringLiteral("rename table ") + nomes.join(QStringLiteral(", ")));
  }

  // The new value of one code column of a table, looked up in the plan by the row's own
  // values.
  struct Colacoes {
    Colacao cli, pro, cam;  // the plan's columns
  };

  QString NovoCliente(const QString& tabela, const Colacoes& k) {
    const Colacao col = LerColacao(l_, tabela, QStringLiteral("codcliente"));
    const Colacao colPro = LerColacao(l_, tabela, QStringLiteral("codprocesso"));
    return QStringLiteral("coalesce(") +
           (TemProcesso(tabela)
                ? QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.codcliente2"), col, k.cli) +
                      QStringLiteral(
                          " from tmp_compactar_processos m force index (idx_tcp_codprocesso1) where "
                          "m.codprocesso1 = ") +
                      ComoPlano(QStringLiteral("t.codprocesso"), colPro, k.pro) + QStringLiteral("), ")
                : QString()) +
           QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.codcliente2"), col, k.cli) +
           QStringLiteral(
               " from tmp_compactar_clientes m force index (idx_tcc_codcliente1) where m.codcliente1 = ") +
           ComoPlano(QStringLiteral("t.codcliente"), col, k.cli) + QStringLiteral("), t.codcliente)");
  }

  static bool TemProcesso(const QString& tabela) {
    for (const TabelaPassagem& t : kPassagem)
      if (tabela == QLatin1String(t.tabela)) return t.processo;
    return false;
  }

  QString NovoProcesso(const QString& tabela, const Colacoes& k) {
    const Colacao col = LerColacao(l_, tabela, QStringLiteral("codprocesso"));
    return QStringLiteral("coalesce((select ") + ComoColuna(QStringLiteral("m.codprocesso2"), col, k.pro) +
           QStringLiteral(
               " from tmp_compactar_processos m force index (idx_tcp_codprocesso1) where m.codprocesso1 = ") +
           ComoPlano(QStringLiteral("t.codprocesso"), col, k.pro) + QStringLiteral("), t.codprocesso)");
  }

  // The note of a client or of a process follows its owner's code.
  QString NovaChave(const Colacoes& k) {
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
  bool Existe(const QString& tabela) {
    if (!tabelasLidas_) {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral(
                  "select lower(table_name) from information_schema.tables where table_schema = database()"));
      while (q.next()) tabelas_.insert(q.value(0).toString());
      tabelasLidas_ = true;
    }
    return tabelas_.contains(tabela.toLower());
  }

  // "Pendentes\<client>\<folder>\rest": the two segments follow the folder when it moves.
  QString NovoCaminho(const Colacoes& k) {
    const Colacao col = LerColacao(l_, QStringLiteral("arqdoc"), QStringLiteral("caminho"));
    const PartesCaminhoSql partes = PartesCaminho();
    const QString &seg2 = partes.cliente, &depois2 = partes.depoisCliente, &seg3 = partes.pasta,
                  &resto = partes.resto;
    const QString destino = QStringLiteral("(select ") + ComoColuna(QStringLiteral("m.destino"), col, k.cam) +
                            QStringLiteral(
                                " from tmp_compactar_caminhos m force index (idx_tca_origem) where "
                                "m.cliente1 = ") +
                            ComoPlano(seg2, col, k.cam) + QStringLiteral(" and m.pasta1 = ") +
                            ComoPlano(seg3, col, k.cam) + QLatin1Char(')');
    return QStringLiteral("case when t.caminho like 'Pendentes\\\\\\\\%' and ") + depois2 +
           QStringLiteral(" like '\\\\\\\\%' then coalesce(concat(left(t.caminho, 10), ") + destino +
           QStringLiteral(", ") + resto + QStringLiteral("), t.caminho) else t.caminho end");
  }

  // The database part of the plan, in one transaction: the clients' and processes' unique
  // codes through temporary codes (a new code may still be another row's old one), then
  // every other table in one pass, each row mapped once by its own values. False when
  // stopped on request (nothing changed).
  bool ConverterBaseDados() {
    const bool pastas = PlanoComPastas();
    const Colacoes k{LerColacao(l_, kTabela, QStringLiteral("codcliente1")),
                     LerColacao(l_, kProcessos, QStringLiteral("codprocesso1")),
                     LerColacao(l_, kCaminhos, QStringLiteral("cliente1"))};
    const qint64 total = static_cast<qint64>(std::size(kPassagem)) + 2;
    qint64 feito = 0;
    return EmTransacao(l_, [&] {
      auto passo = [&](const QString& tabela) {
        if (feito > 0 && i_.Cancelado()) return false;
        i_.Progresso(QStringLiteral("A converter a tabela %1").arg(tabela), feito++, total);
        return true;
      };
      if (!passo(QStringLiteral("clientes"))) return false;
      tabrivo::Executar(
          l_, QStringLiteral("update clientes t join tmp_compactar_clientes m on m.codcliente1 = "
                             "t.codcliente and m.temporario is not null set ") +
                  (campoClientes_.isEmpty()
                       ? QString()
                       : QStringLiteral("t.") + campoClientes_ + QStringLiteral(" = t.codcliente, ")) +
                  QStringLiteral("t.codcliente = m.temporario"));
      tabrivo::Executar(l_,
                        QStringLiteral("update clientes t join tmp_compactar_clientes m on m.temporario = "
                                       "t.codcliente set t.codcliente = m.codcliente2"));
      if (!passo(QStringLiteral("processos"))) return false;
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
      for (const TabelaPassagem& tp : kPassagem) {
        const QString tabela = QString::fromLatin1(tp.tabela);
        if (!passo(tabela)) return false;
        if (!Existe(tabela)) continue;  // an installation without it has nothing to carry
        QStringList sets;               // the client first: it is looked up by the row's old process code
        if (tp.cliente) sets << QStringLiteral("t.codcliente = ") + NovoCliente(tabela, k);
        if (tp.processo) sets << QStringLiteral("t.codprocesso = ") + NovoProcesso(tabela, k);
        if (tp.caminho && pastas) sets << QStringLiteral("t.caminho = ") + NovoCaminho(k);
        if (tp.popup) sets << QStringLiteral("t.chave = ") + NovaChave(k);
        if (sets.isEmpty()) continue;
        tabrivo::Executar(l_, QStringLiteral("update ") + CitarNome(tabela) + QStringLiteral(" t set ") +
                                  sets.join(QStringLiteral(", ")));
      }
      tabrivo::Executar(l_, QStringLiteral("update tmp_compactar_estado set feito = 1 where passo = 'bd'"));
      return true;
    });
  }

  // A folder of the plan goes to its new place unless it is there already: after a stop,
  // the steps since the last marks are repeated, and by then a later client's folder may
  // have taken the old place. The client's folder is made when missing.
  void MoverPastaPlano(const QString& c1, const QString& nome1, const QString& c2, const QString& nome2) {
    const QString origem = fs_.Entrada(fs_.Entrada(p_.raizDocumentos, c1), nome1);
    const QString clienteDestino = fs_.Entrada(p_.raizDocumentos, c2);
    if (!fs_.ExistePasta(origem) || fs_.ExisteEntrada(fs_.Entrada(clienteDestino, nome2))) return;
    fs_.MoverPasta(origem, SistemaFicheiros::Juntar(clienteDestino, nome2));
  }

  // After the database part: the folders client by client in plan order, with the
  // progress lines of a client-by-client run; clients marked converted in groups, each
  // group's lines written before its marks. False when stopped on request.
  bool MoverPastasEMarcar() {
    const bool pastas = PlanoComPastas();
    if (pastas) VerificarRaizDocumentos(fs_, p_.raizDocumentos);
    struct Pendente {
      int ordem;
      QString antigo, novo;
      bool geral;
    };
    std::vector<Pendente> clientes;
    {
      QSqlQuery q =
          tabrivo::Executar(l_, QStringLiteral("select ordem, codcliente1, codcliente2, geral from "
                                               "tmp_compactar_clientes where convertido=0 order by ordem"));
      while (q.next())
        clientes.push_back(
            {q.value(0).toInt(), Texto(q.value(1)), Texto(q.value(2)), q.value(3).toInt() == 1});
    }
    QHash<int, std::vector<ProcessoPlano>> processos;
    {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral(
                  "select p.cliente, p.codprocesso1, p.codprocesso2, p.pasta from tmp_compactar_processos "
                  "p join tmp_compactar_clientes c on c.ordem = p.cliente where c.convertido=0 order by "
                  "p.ordem"));
      while (q.next())
        processos[q.value(0).toInt()].push_back(
            {Texto(q.value(1)), Texto(q.value(2)), q.value(3).toInt() == 1});
    }
    const std::vector<ProcessoPlano> nenhum;
    const qint64 total = static_cast<qint64>(clientes.size());
    RegistosEmGrupo registos(*this);
    MarcasConvertido feitos(l_, kTabela, QStringLiteral("ordem"), kMarcasPorLote);
    qint64 noGrupo = 0;
    // The lines, then the marks; a root gone in the meantime (a share that went away) stops
    // the run before clients whose folders it skipped are marked.
    auto entregar = [&] {
      GravarRegistos();
      if (pastas && noGrupo > 0) VerificarRaizDocumentos(fs_, p_.raizDocumentos);
      noGrupo = 0;
    };
    qint64 n = 0;
    for (const Pendente& c : clientes) {
      if (n > 0 && i_.Cancelado()) {
        entregar();
        feitos.Terminar();
        return false;
      }
      i_.Progresso(
          QStringLiteral("Cliente %1 para %2 (%3 de %4)").arg(c.antigo, c.novo).arg(n + 1).arg(total), n,
          total);
      if (c.antigo != c.novo) {
        LogMensagem(QStringLiteral("Vai mover os processos do cliente ") + c.antigo);
        LogMensagem(QStringLiteral("Mover cliente ") + c.antigo + QStringLiteral(" para ") + c.novo);
        if (pastas) {
          LogMensagem(QStringLiteral("Mover DocumentosGeral ") + c.antigo + QStringLiteral(" para ") +
                      c.novo);
          if (c.geral) MoverPastaPlano(c.antigo, kGeral, c.novo, kGeral);
        }
        const auto deste = processos.constFind(c.ordem);
        for (const ProcessoPlano& p : deste == processos.cend() ? nenhum : *deste) {
          const QString passo = p.antigo + QStringLiteral(" --> ") + p.novo;
          LogMensagem(QStringLiteral("Mover Processo ") + passo);
          linhasActividade_ << QStringLiteral("Mover processo ") + passo;
          if (pastas && p.pasta) MoverPastaPlano(c.antigo, p.antigo, c.novo, p.novo);
        }
      }
      if (++noGrupo == kMarcasPorLote) entregar();
      feitos.Acrescentar(c.ordem);
      ++n;
      ++r_.clientes;
    }
    entregar();
    feitos.Terminar();
    return true;
  }

  // A GERAL folder under a code that no client of the plan holds belongs to a client that
  // is gone; the client that gets that code must not find its documents mixed with those.
  void VerificarPastasGeral(const std::vector<LinhaPlano>& plano) {
    QSet<QString> ocupados;
    for (const LinhaPlano& l : plano) ocupados.insert(ChaveCodigo(l.antigo));
    for (const LinhaPlano& l : plano) {
      if (l.antigo == l.novo || ocupados.contains(ChaveCodigo(l.novo))) continue;
      SistemaFicheiros::VerificarSegmento(l.antigo);
      SistemaFicheiros::VerificarSegmento(l.novo);
      const QString origem = fs_.Entrada(fs_.Entrada(p_.raizDocumentos, l.antigo), kGeral);
      const QString destino = fs_.Entrada(fs_.Entrada(p_.raizDocumentos, l.novo), kGeral);
      if (fs_.ExistePasta(origem) && fs_.ExistePasta(destino))
        throw ErroTabrivo(
            QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
                .arg(origem, destino));
    }
  }

  void MoverCliente(const QString& c1, const QString& c2, bool apagar, bool renomear) {
    SistemaFicheiros::VerificarSegmento(c1);
    SistemaFicheiros::VerificarSegmento(c2);
    LogMensagem(QStringLiteral("Mover cliente ") + c1 + QStringLiteral(" para ") + c2);
    for (const char* t : kTabelasCliente)
      tabrivo::Executar(l_,
                        QStringLiteral("update ") + CitarNome(QString::fromLatin1(t)) +
                            QStringLiteral(" set codcliente=? where codcliente=?"),
                        {c2, c1});
    for (const char* t : kOutrasTabelasCliente)
      if (Existe(QString::fromLatin1(t)))
        tabrivo::Executar(l_,
                          QStringLiteral("update ") + CitarNome(QString::fromLatin1(t)) +
                              QStringLiteral(" set codcliente=? where codcliente=?"),
                          {c2, c1});
    if (Existe(QStringLiteral("popups")))
      tabrivo::Executar(l_, QStringLiteral("update popups set chave=? where tabela='clientes' and chave=?"),
                        {c2, c1});
    if (p_.moverPastas) MoveDocumentosGeral(c1, c2, apagar);

    QStringList processos;
    {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral("select codprocesso from processos where codcliente=? order by codprocesso"),
          {c1});
      while (q.next()) processos << Texto(q.value(0));
    }
    QString baseAnterior, baseNova;
    for (const QString& processo : processos) {
      // A code with a suffix shares the new number of its own base.
      const juntar::PartesCodigo partes = juntar::SepararCodigo(c1, processo);
      if (baseNova.isEmpty() || partes.base != baseAnterior) {
        baseNova = juntar::ProximoProcesso(l_, c2);
        baseAnterior = partes.base;
      }
      const QString novo = baseNova + partes.sufixo;
      MoveProcesso(c1, processo, c2, novo);
      if (!campoProcessos_.isEmpty())
        tabrivo::Executar(l_,
                          QStringLiteral("update processos set ") + campoProcessos_ +
                              QStringLiteral("=? where codprocesso=?"),
                          {processo, novo});
    }
    if (renomear)
      tabrivo::Executar(l_, QStringLiteral("update clientes set codcliente=? where codcliente=?"), {c2, c1});
    if (apagar) tabrivo::Executar(l_, QStringLiteral("delete from clientes where codcliente=?"), {c1});
  }

  void MoveProcesso(const QString& c1, const QString& processo, const QString& c2, const QString& novo) {
    LogMensagem(QStringLiteral("Mover Processo ") + processo + QStringLiteral(" --> ") + novo);
    if (p_.moverPastas) {
      // Folder, rows and the paths of its documents together.
      juntar::MoveProcesso(l_, fs_, p_.raizDocumentos, c1, processo, c2, novo);
      MoverOutrasLinhasProcesso(processo, c2, novo);
      return;
    }
    EscreverLog(QStringLiteral("Mover processo ") + processo + QStringLiteral(" --> ") + novo);
    EmTransacao(l_, [&] {
      for (const TabelaProcesso& t : kTabelasProcesso) {
        const QString tabela = CitarNome(QString::fromLatin1(t.tabela));
        if (t.mudaCliente)
          tabrivo::Executar(l_,
                            QStringLiteral("update ") + tabela +
                                QStringLiteral(" set codprocesso=?,codcliente=? where codprocesso=?"),
                            {novo, c2, processo});
        else
          tabrivo::Executar(
              l_,
              QStringLiteral("update ") + tabela + QStringLiteral(" set codprocesso=? where codprocesso=?"),
              {novo, processo});
      }
      MoverOutrasLinhasProcesso(processo, c2, novo);
      return true;
    });
  }

  // The rows of the other tables that store a process code, and its notes.
  void MoverOutrasLinhasProcesso(const QString& processo, const QString& c2, const QString& novo) {
    for (const TabelaProcesso& t : kOutrasTabelasProcesso) {
      const QString tabela = QString::fromLatin1(t.tabela);
      if (!Existe(tabela)) continue;
      if (t.mudaCliente)
        tabrivo::Executar(l_,
                          QStringLiteral("update ") + CitarNome(tabela) +
                              QStringLiteral(" set codprocesso=?,codcliente=? where codprocesso=?"),
                          {novo, c2, processo});
      else
        tabrivo::Executar(l_,
                          QStringLiteral("update ") + CitarNome(tabela) +
                              QStringLiteral(" set codprocesso=? where codprocesso=?"),
                          {novo, processo});
    }
    if (Existe(QStringLiteral("popups")))
      tabrivo::Executar(l_, QStringLiteral("update popups set chave=? where tabela='processos' and chave=?"),
                        {novo, processo});
  }

  // The client's GERAL folder goes with it. Only a merge of two same-name clients may put
  // it into a GERAL folder that is already there; the destination's own documents stay and
  // an incoming entry whose name is taken gets the old client code added to its name.
  void MoveDocumentosGeral(const QString& c1, const QString& c2, bool juntar) {
    LogMensagem(QStringLiteral("Mover DocumentosGeral ") + c1 + QStringLiteral(" para ") + c2);
    const QString origemCliente = fs_.Entrada(p_.raizDocumentos, c1);
    const QString destinoCliente = fs_.Entrada(p_.raizDocumentos, c2);
    const QString origem = fs_.Entrada(origemCliente, kGeral);
    const QString destino = fs_.Entrada(destinoCliente, kGeral);
    const QString caminhoOrigem = CaminhoDocumentosCliente(c1) + QLatin1Char('\\') + kGeral;
    const QString caminhoDestino = CaminhoDocumentosCliente(c2) + QLatin1Char('\\') + kGeral;
    if (fs_.ExistePasta(origem)) {
      if (!fs_.ExistePasta(destino)) {
        fs_.CriarPasta(destinoCliente);
        fs_.MoverPasta(origem, destino);
      } else {
        if (!juntar)
          throw ErroTabrivo(
              QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
                  .arg(origem, destino));
        JuntarPasta(origem, destino, caminhoOrigem, caminhoDestino, c1);
      }
    }
    // Also when an earlier run moved the folder and stopped before its paths.
    if (!fs_.ExistePasta(origem) && fs_.ExistePasta(destino))
      MudarCaminhosDocumentos(l_, caminhoOrigem, caminhoDestino);
  }

  void JuntarPasta(const QString& origem, const QString& destino, const QString& caminhoOrigem,
                   const QString& caminhoDestino, const QString& c1) {
    const QStringList pastas = fs_.ListarSubpastas(origem);
    const QStringList ficheiros = fs_.ListarFicheiros(origem);
    auto mover = [&](const QString& nome, bool pasta) {
      const QString de = SistemaFicheiros::Juntar(origem, nome);
      QString livre = nome;
      if (QFileInfo::exists(SistemaFicheiros::Juntar(destino, livre))) {
        const QFileInfo info(nome);
        const QString base = pasta ? nome : info.completeBaseName();
        const QString ext = pasta || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        for (int n = 1;; ++n) {
          livre = base + QStringLiteral(" (") + c1 +
                  (n > 1 ? QLatin1Char(' ') + QString::number(n) : QString()) + QLatin1Char(')') + ext;
          if (!QFileInfo::exists(SistemaFicheiros::Juntar(destino, livre))) break;
        }
        // The paths first: a run stopped before the move finds the entry still to move.
        MudarCaminhosDocumentos(l_, caminhoOrigem + QLatin1Char('\\') + nome,
                                caminhoDestino + QLatin1Char('\\') + livre);
      }
      const QString para = SistemaFicheiros::Juntar(destino, livre);
      if (pasta)
        fs_.MoverPasta(de, para);
      else
        fs_.MoverFicheiro(de, para);
    };
    for (const QString& p : pastas) mover(p, true);
    for (const QString& f : ficheiros) mover(f, false);
    MudarCaminhosDocumentos(l_, caminhoOrigem, caminhoDestino);
    QDir().rmdir(origem);  // only when nothing was left in it
  }

  Ligacao& l_;
  SistemaFicheiros& fs_;
  Interacao& i_;
  const ParametrosCompactar& p_;
  QFile progresso_;
  bool progressoFalhou_ = false;
  bool emGrupo_ = false;           // lines held back until GravarRegistos
  QByteArray linhasProgresso_;     // for the progress file
  QStringList linhasActividade_;   // for the activity log
  qint64 segundoProgresso_ = -1;
  QString dataProgresso_;
  QSet<QString> tabelas_;
  bool tabelasLidas_ = false;
  QString campoClientes_;
  QString campoProcessos_;
  ResultadoCompactar r_;
  bool continuar_ = false;  // continue the plan of an interrupted run
};

}  // namespace

ResultadoCompactar CompactarClientes(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                     const ParametrosCompactar& parametros) {
  return Compactacao(ligacao, fs, interacao, parametros).Executar();
}

}  // namespace tabrivo::compactar
