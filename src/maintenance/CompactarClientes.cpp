#include "maintenance/CompactarClientes.h"

#include <QStringEncoder>

#include "foundation/ProgressoTerminado.h"
#include "maintenance/CompactarInterno.h"

namespace tabrivo::compactar {

namespace interno {

ResultadoCompactar Compactacao::Executar() {
  if (p_.simular) return Simular();
  // A long run must not hold locks on rows it only reads; the path statements write the
  // backslash of the stored paths as an escape sequence.
  tabrivo::Executar(l_, QStringLiteral("set session transaction isolation level read committed"));
  tabrivo::Executar(
      l_, QStringLiteral("set session sql_mode = replace(@@session.sql_mode, 'NO_BACKSLASH_ESCAPES', '')"));
  // Asked before anything changes; a question left unanswered stops the run.
  if (plano_.Existe()) {
    // Once the clients have their new codes, without the plan the folders still under the
    // old codes could not be found any more.
    const DecisaoPlano decisao = DecidirPlanoAnterior(
        i_, p_.anterior, QStringLiteral("Deseja continuar a compactação anterior?"), Botoes::SimNao,
        [this] {
          return BaseDadosConvertida() &&
                 ObterTotal(l_, QStringLiteral("count(*)"), kTabela, QStringLiteral("convertido=0"))
                         .toLongLong() > 0;
        },
        QStringLiteral("A base de dados já tem os códigos novos desta compactação e faltam mover pastas "
                       "de documentos. Continue a compactação para a terminar."));
    if (decisao == DecisaoPlano::Parar) {
      r_.desistiu = true;
      return r_;
    }
    continuar_ = decisao == DecisaoPlano::Continuar;
  }
  if (!continuar_ && !p_.moverPastas) {
    // Left where they are, those folders would hold another client's documents under its
    // code.
    const qint64 n = PastasComOutroDono(PlanoSimples());
    if (n > 0 &&
        i_.Perguntar(QStringLiteral("Sem \"Move pastas\", %1 pasta(s) de documentos de clientes ficam com o "
                                    "código antigo, que passa a ser de outro cliente: esse cliente fica com "
                                    "esses documentos.\n\nDeseja continuar?")
                         .arg(n),
                     Botoes::SimNao) != Resposta::Sim) {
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

// A column of the table, quoted; an unknown one stops the run before anything changes.
QString Compactacao::Campo(const QString& tabela, const QString& campo) {
  return NomeCampo(l_, tabela, campo.trimmed());
}

void Compactacao::LogMensagem(const QString& texto) {
  i_.Progresso(texto);
  // A progress file that cannot be written is ignored. Each line is written at once, so
  // a run that stops leaves its lines up to that point; in the folder pass, with the
  // marks of the clients they belong to (GravarRegistos).
  if (!progresso_.isOpen() && !progressoFalhou_)
    progressoFalhou_ = !progresso_.open(QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
  if (progressoFalhou_) return;
  // Encoded straight onto the held-back lines, with no copy of the line in between.
  linhasProgresso_ += DataProgresso();
  QStringEncoder utf8(QStringEncoder::Utf8);
  const qsizetype antes = linhasProgresso_.size();
  linhasProgresso_.resize(antes + utf8.requiredSpace(texto.size()) + 1);
  char* fim = utf8.appendToBuffer(linhasProgresso_.data() + antes, texto);
  *fim++ = '\n';
  linhasProgresso_.truncate(fim - linhasProgresso_.constData());
  if (!emGrupo_) {
    GravarRegistos();
  } else if (linhasProgresso_.size() >= kBytesProgressoEmGrupo) {
    // Lines of steps done go out before their marks (a stop repeats those steps and their
    // lines); written in pieces, the held-back text stays small.
    progresso_.write(linhasProgresso_);
    linhasProgresso_.truncate(0);
  }
}

// "[date time]: " of now, worked out again only when the second changes.
const QByteArray& Compactacao::DataProgresso() {
  const qint64 agora = QDateTime::currentSecsSinceEpoch();
  if (agora != segundoProgresso_) {
    segundoProgresso_ = agora;
    dataProgresso_ = (QLatin1Char('[') +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                      QStringLiteral("]: "))
                         .toUtf8();
  }
  return dataProgresso_;
}

void Compactacao::GravarRegistos() {
  if (!linhasProgresso_.isEmpty() && progresso_.isOpen()) progresso_.write(linhasProgresso_);
  linhasProgresso_.clear();
  EscreverLog(linhasActividade_);
  linhasActividade_.clear();
}

bool Compactacao::CopiaSeguranca() {
  if (p_.copia == nullptr) return true;
  const clsLigacaoBD& d = *p_.copia;
  const QString pasta = p_.pastaCopia.isEmpty() ? PastaAplicacao() : p_.pastaCopia;
  LogMensagem(QStringLiteral("Cópia de segurança da base de dados para ") + pasta);
  QString erro;
  try {
    CopiarBaseDados(d, d.Basedados(), pasta, &i_);
    return true;
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  LogMensagem(QStringLiteral("Erro na cópia da base de dados: ") + erro);
  return i_.Perguntar(QStringLiteral("Não foi possível fazer a cópia de segurança da base de dados:\n") +
                          erro + QStringLiteral("\n\nDeseja continuar a compactação sem cópia?"),
                      Botoes::SimNao) == Resposta::Sim;
}

bool Compactacao::Verificar_Clientes_Duplicados() {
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

ResultadoCompactar Compactacao::Simular() {
  if (plano_.Existe() && p_.anterior != Anterior::Recomecar) {
    QSqlQuery q = tabrivo::Executar(
        l_, QStringLiteral("select codcliente1, codcliente2 from tmp_compactar_clientes where convertido=0 "
                           "order by codcliente1"));
    while (q.next()) r_.plano.push_back({Texto(q.value(0)), Texto(q.value(1)), false});
    return r_;
  }
  r_.plano = PlanoSimples();
  if (!p_.moverPastas) r_.pastasComOutroDono = PastasComOutroDono(r_.plano);
  return r_;
}

void Compactacao::Compactar() {
  if (plano_.Existe() && !continuar_) plano_.Apagar();
  if (!plano_.Existe()) CriarPlano();
  if (!plano_.TemEstado()) {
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
  plano_.Apagar();
}

// The plan of an earlier version, continued client by client.
void Compactacao::CompactarPorCliente() {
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
        tabrivo::Executar(
            l_,
            QStringLiteral("update clientes set ") + campoClientes_ + QStringLiteral("=? where codcliente=?"),
            {linha.antigo, linha.novo});
    }
    tabrivo::Executar(l_,
                      QStringLiteral("update tmp_compactar_clientes set convertido=1 where codcliente1=?"),
                      {linha.antigo});
    ++feitos;
    ++r_.clientes;
  }
  ProgressoTerminado(i_, QStringLiteral("Clientes compactados (%1 de %1)").arg(total), total);
  plano_.Apagar();
}

void Compactacao::MoverCliente(const QString& c1, const QString& c2, bool apagar, bool renomear) {
  SistemaFicheiros::VerificarSegmento(c1);
  SistemaFicheiros::VerificarSegmento(c2);
  LogMensagem(QStringLiteral("Mover cliente ") + c1 + QStringLiteral(" para ") + c2);
  for (const CampoCodigo& campo : CamposClienteMovido()) {
    const QString tabela = CitarNome(QString::fromLatin1(campo.tabela));
    if (!Existe(QString::fromLatin1(campo.tabela))) continue;
    if (campo.tipo == TipoCodigo::Nota)
      tabrivo::Executar(l_,
                        QStringLiteral("update ") + tabela +
                            QStringLiteral(" set chave=? where tabela='clientes' and chave=?"),
                        {c2, c1});
    else if (campo.tipo == TipoCodigo::Conta)
      tabrivo::Executar(l_,
                        QStringLiteral("update ") + tabela +
                            QStringLiteral(" set codigo=concat('C', ?) where codigo=concat('C', ?)"),
                        {c2, c1});
    else
      tabrivo::Executar(
          l_, QStringLiteral("update ") + tabela + QStringLiteral(" set codcliente=? where codcliente=?"),
          {c2, c1});
  }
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

void Compactacao::MoveProcesso(const QString& c1, const QString& processo, const QString& c2,
                               const QString& novo) {
  LogMensagem(QStringLiteral("Mover Processo ") + processo + QStringLiteral(" --> ") + novo);
  if (p_.moverPastas) {
    // Folder, rows and the paths of its documents together.
    juntar::MoveProcesso(l_, fs_, p_.raizDocumentos, c1, processo, c2, novo);
    return;
  }
  EscreverLog(QStringLiteral("Mover processo ") + processo + QStringLiteral(" --> ") + novo);
  EmTransacao(l_, [&] {
    juntar::MoverLinhasProcesso(l_, Tabelas(), c1, processo, c2, novo);
    return true;
  });
}

// The client's GERAL folder goes with it. Only a merge of two same-name clients may put
// it into a GERAL folder that is already there; the destination's own documents stay and
// an incoming entry whose name is taken gets the old client code added to its name.
void Compactacao::MoveDocumentosGeral(const QString& c1, const QString& c2, bool juntar) {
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

void Compactacao::JuntarPasta(const QString& origem, const QString& destino, const QString& caminhoOrigem,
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

}  // namespace interno

ResultadoCompactar CompactarClientes(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                     const ParametrosCompactar& parametros) {
  return interno::Compactacao(ligacao, fs, interacao, parametros).Executar();
}

}  // namespace tabrivo::compactar
