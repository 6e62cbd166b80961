#pragma once

#include <QCryptographicHash>
#include <QIODevice>

// Passes every byte written on to TARGET and hashes it (SHA-256) on the way, so that a download
// is hashed in the one pass that writes it, never read back from a disk others can write to.
class HashingWriter : public QIODevice
{
public:
    explicit HashingWriter(QIODevice &target)
        : m_target(target)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    QByteArray sha256() const { return m_hash.result(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 done = m_target.write(data, size);
        if (done > 0)
            m_hash.addData(QByteArrayView(data, done));
        return done;
    }

private:
    QIODevice &m_target;
    QCryptographicHash m_hash {QCryptographicHash::Sha256};
};
