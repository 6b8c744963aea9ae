#include "maintenance/CompactarClientes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "maintenance/JuntarProcessos.h"
#include "maintenance/MudarCodigo.h"

namespace tabrivo::compactar {

namespace {

const QString kTabela = QStringLiteral("tmp_compactar_clientes");
const QString kGeral = QStringLiteral("GERAL");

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

QString Texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// How the database tells codes apart (case and trailing blanks ignored).
QString Chave(const QString& codigo) {
  QString s = codigo;
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s.toCaseFolded();
}

bool Escolhido(const QString& campo) {
  const QString c = campo.trimmed();
  return !c.isEmpty() && c != QStringLiteral("<Escolher>");
}

class Compactacao {
 public:
  Compactacao(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao, const ParametrosCompactar& p)
      : l_(ligacao), fs_(fs), i_(interacao), p_(p) {
    ficheiro_ = p.ficheiroProgresso.isEmpty()
                    ? QDir(PastaAplicacao()).filePath(QStringLiteral("tabrivo_compactacao.log"))
                    : p.ficheiroProgresso;
    if (Escolhido(p.campoClientes)) campoClientes_ = Campo(QStringLiteral("clientes"), p.campoClientes);
    if (Escolhido(p.campoProcessos)) campoProcessos_ = Campo(QStringLiteral("processos"), p.campoProcessos);
  }

  ResultadoCompactar Executar() {
    if (p_.simular) return Simular();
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
    }
    if (!CopiaSeguranca()) {
      r_.desistiu = true;
      return r_;
    }
    if (p_.juntar != JuntarDuplicados::Nao && !VerificarClientesDuplicados()) return r_;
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
    QFile f(ficheiro_);
    if (f.open(QIODevice::Append | QIODevice::Text)) {  // a progress file that cannot be written is ignored
      QTextStream s(&f);
      s << '[' << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        << "]: " << texto << '\n';
    }
  }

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

  bool VerificarClientesDuplicados() {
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
    for (const QString& c : codigos) pendentes.insert(Chave(c));
    int contador = 1;
    for (const QString& c : codigos) {
      const QString novo = QString::number(contador++).rightJustified(5, QLatin1Char('0'));
      pendentes.remove(Chave(c));
      if (pendentes.contains(Chave(novo)))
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
    if (ExisteTabela(l_, kTabela) && !continuar_)
      tabrivo::Executar(l_, QStringLiteral("drop table tmp_compactar_clientes"));
    const bool continuacao = ExisteTabela(l_, kTabela);
    if (!continuacao) {
      const std::vector<LinhaPlano> plano = Numerar(Clientes());
      if (p_.moverPastas) VerificarPastasGeral(plano);
      tabrivo::Executar(l_,
                        QStringLiteral("create table tmp_compactar_clientes (codcliente1 varchar(50) default "
                                       "'', codcliente2 varchar(50) default '', convertido int default 0)"));
      for (const LinhaPlano& l : plano)
        tabrivo::Executar(
            l_,
            QStringLiteral(
                "insert into tmp_compactar_clientes (codcliente1,codcliente2,convertido) values (?,?,0)"),
            {l.antigo, l.novo});
    }
    std::vector<LinhaPlano> plano;
    {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral("select codcliente1, codcliente2 from tmp_compactar_clientes where convertido=0 "
                             "order by codcliente1"));
      while (q.next()) plano.push_back({Texto(q.value(0)), Texto(q.value(1)), false});
    }
    if (p_.moverPastas && continuacao) VerificarPastasGeral(plano);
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

  // A GERAL folder under a code that no client of the plan holds belongs to a client that
  // is gone; the client that gets that code must not find its documents mixed with those.
  void VerificarPastasGeral(const std::vector<LinhaPlano>& plano) {
    QSet<QString> ocupados;
    for (const LinhaPlano& l : plano) ocupados.insert(Chave(l.antigo));
    for (const LinhaPlano& l : plano) {
      if (l.antigo == l.novo || ocupados.contains(Chave(l.novo))) continue;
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
      return;
    }
    EscreverLog(QStringLiteral("Mover processo ") + processo + QStringLiteral(" --> ") + novo);
    tabrivo::Executar(l_, QStringLiteral("start transaction"));
    try {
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
      tabrivo::Executar(l_, QStringLiteral("commit"));
    } catch (...) {
      try {
        tabrivo::Executar(l_, QStringLiteral("rollback"));
      } catch (...) {
      }
      throw;
    }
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
  QString ficheiro_;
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
