#include "foundation/modIni.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <exception>

#include "foundation/ErroTabrivo.h"
#include "foundation/Interacao.h"
#include "foundation/Windows1252.h"

namespace tabrivo {

namespace {

// The profile-string service reads into a buffer of 500 characters, one of them the
// terminating NUL.
constexpr int kTamanhoMaximoValor = 499;

// The bytes of an existing settings file that is not a file of text: a control character
// other than tab, carriage return and line feed (a NUL, an escape...) never appears in one.
bool Binario(const QByteArray& dados) {
  for (char b : dados) {
    const auto c = static_cast<unsigned char>(b);
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

QString Descricao(const QString& ficheiro, const QString& motivo) {
  return QStringLiteral("O ficheiro de definições %1 %2.").arg(QDir::toNativeSeparators(ficheiro), motivo);
}

// The lines of the settings file, without their line ends; none when the file does not
// exist. A file that exists but cannot be read, or that holds binary data, raises: its
// keys are unknown, so no default may stand in for them. A UTF-8 byte-order mark at the
// start is skipped, and the text after it is read as UTF-8.
QStringList LerLinhas(const QString& ficheiro) {
  const QFileInfo info(ficheiro);
  if (!info.exists() && !info.isSymLink()) return {};
  if (info.isDir()) throw ErroTabrivo(Descricao(ficheiro, QStringLiteral("é uma pasta")));
  QFile f(ficheiro);
  if (!info.exists() || !f.open(QIODevice::ReadOnly))
    throw ErroTabrivo(Descricao(
        ficheiro, QStringLiteral("não pode ser lido: ") +
                      (info.exists() ? f.errorString() : QStringLiteral("a ligação aponta para nada"))));
  QByteArray dados = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw ErroTabrivo(Descricao(ficheiro, QStringLiteral("não pode ser lido: ") + f.errorString()));
  const QByteArray bom("\xEF\xBB\xBF");
  const bool utf8 = dados.startsWith(bom);
  if (utf8) dados.remove(0, bom.size());
  if (Binario(dados))
    throw ErroTabrivo(
        Descricao(ficheiro, QStringLiteral("não é um ficheiro de definições: tem dados binários")));
  QString texto;
  if (utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    texto = decoder(dados);
    if (decoder.hasError())
      throw ErroTabrivo(
          Descricao(ficheiro, QStringLiteral("começa pela marca de UTF-8 mas não é UTF-8 válido")));
  } else {
    texto = DeWindows1252(dados);
  }
  QStringList linhas = texto.split(QLatin1Char('\n'));
  for (QString& l : linhas)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
  return linhas;
}

// The name of a section header line ("[BD]" gives "BD"), or a null text.
QString NomeSeccao(const QString& linha) {
  const QString t = linha.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return QString();
  const qsizetype fim = t.indexOf(QLatin1Char(']'));
  if (fim < 0) return QString();
  return t.mid(1, fim - 1).trimmed();
}

bool LinhaChave(const QString& linha, QString& chave, QString& valor) {
  const qsizetype igual = linha.indexOf(QLatin1Char('='));
  if (igual < 0) return false;
  chave = linha.left(igual).trimmed();
  valor = linha.mid(igual + 1).trimmed();
  return !chave.isEmpty();
}

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Surrounding quotes of a value are not part of it, as with the profile-string service.
QString SemAspas(const QString& v) {
  if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
      v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

bool Gravar(const QString& ficheiro, const QStringList& linhas) {
  QSaveFile f(ficheiro);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray dados;
  for (const QString& l : linhas) {
    dados += ParaWindows1252(l);
    dados += "\r\n";
  }
  if (f.write(dados) != dados.size()) {
    f.cancelWriting();
    return false;
  }
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return f.commit();
}

}  // namespace

bool LerIni(const QString& ficheiro, const QString& seccao, const QString& chave, QString& valor) {
  try {
    const QStringList linhas = LerLinhas(ficheiro);
    const QString s = seccao.trimmed(), k = chave.trimmed();
    bool dentro = false;
    for (const QString& linha : linhas) {
      const QString nome = NomeSeccao(linha);
      if (!nome.isNull()) {
        // The first section of that name is the one read.
        if (dentro) return false;
        dentro = Igual(nome, s);
        continue;
      }
      if (!dentro) continue;
      QString c, v;
      if (!LinhaChave(linha, c, v) || !Igual(c, k)) continue;
      v = SemAspas(v).left(kTamanhoMaximoValor);
      if (v.isEmpty()) return false;
      valor = v;
      return true;
    }
    return false;
  } catch (const ErroTabrivo&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

void VerificarFicheiroIni(const QString& ficheiro) { LerLinhas(ficheiro); }

bool EscreverIni(const QString& ficheiro, const QString& seccao, const QString& chave, const QString& valor,
                 Interacao* aviso) {
  try {
    const QString s = seccao.trimmed(), k = chave.trimmed();
    const QString texto = QStringLiteral("Ficheiro ") + ficheiro + QStringLiteral(" não existe ou inválido") +
                          QChar(10) + QStringLiteral("Actualização abortada") + QChar(10) +
                          QStringLiteral("Entrada: [") + s + QStringLiteral("] ") + k;
    const auto avisar = [&] {
      if (aviso)
        aviso->Mensagem(texto, QStringLiteral("AVISO"), Icone::Aviso);
      else
        qWarning().noquote() << texto;
      return true;
    };

    // A file whose other keys cannot be read is left as it is: writing it would keep
    // only the new key.
    QStringList linhas;
    try {
      linhas = LerLinhas(ficheiro);
    } catch (const ErroTabrivo&) {
      return avisar();
    }
    const QString nova = k + QLatin1Char('=') + valor;

    qsizetype inicio = -1;  // line of the section header
    qsizetype ultima = -1;  // last non-blank line of the section
    bool escrito = false;
    for (qsizetype i = 0; i < linhas.size() && !escrito; ++i) {
      const QString nome = NomeSeccao(linhas[i]);
      if (!nome.isNull()) {
        if (inicio >= 0) break;
        if (Igual(nome, s)) inicio = ultima = i;
        continue;
      }
      if (inicio < 0) continue;
      if (!linhas[i].trimmed().isEmpty()) ultima = i;
      QString c, v;
      if (LinhaChave(linhas[i], c, v) && Igual(c, k)) {
        linhas[i] = nova;
        escrito = true;
      }
    }
    if (!escrito) {
      if (inicio >= 0) {
        linhas.insert(ultima + 1, nova);
      } else {
        if (!linhas.isEmpty() && !linhas.last().trimmed().isEmpty()) linhas.append(QString());
        linhas.append(QLatin1Char('[') + s + QLatin1Char(']'));
        linhas.append(nova);
      }
    }

    if (!Gravar(ficheiro, linhas)) avisar();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tabrivo
