import { Eye, EyeOff, KeyRound } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { clearGatewayAccessKey, saveGatewayAccessKey, storedGatewayAccessKey } from '../../shared/gateway_credential';

// The user's AI gateway credential: typed in masked (shown on request),
// saved where the requests read it; the card tells only whether one is
// saved, never the value.
export function GatewayKeyCard() {
  const { t } = useTranslation();
  const [draft, setDraft] = useState('');
  const [visible, setVisible] = useState(false);
  const [saved, setSaved] = useState(() => storedGatewayAccessKey() !== '');
  const [failed, setFailed] = useState(false);

  const onSave = (event: FormEvent) => {
    event.preventDefault();
    if (draft.trim() === '') return;
    const stored = saveGatewayAccessKey(draft);
    setFailed(!stored);
    if (stored) setDraft('');
    setSaved(storedGatewayAccessKey() !== '');
  };
  const onClear = () => {
    clearGatewayAccessKey();
    setDraft('');
    setFailed(false);
    setSaved(false);
  };

  return (
    <form className="card gateway-key-card" onSubmit={onSave}>
      <h2 className="card-heading">
        <KeyRound size={18} aria-hidden />
        {t('gatewayKeySetting')}
      </h2>
      <p className="settings-help">{t('gatewayKeyHelp')}</p>
      <div className="gateway-key-row">
        <input
          type={visible ? 'text' : 'password'}
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          aria-label={t('gatewayKeyInput')}
          placeholder={saved ? t('gatewayKeyReplacePlaceholder') : t('gatewayKeyPlaceholder')}
          autoComplete="off"
          spellCheck={false}
        />
        <button
          type="button"
          className="icon-toggle"
          aria-label={visible ? t('gatewayKeyHide') : t('gatewayKeyShow')}
          aria-pressed={visible}
          onClick={() => setVisible(!visible)}
        >
          {visible ? <EyeOff size={16} aria-hidden /> : <Eye size={16} aria-hidden />}
        </button>
      </div>
      <div className="gateway-key-actions">
        <button type="submit" className="wide-button" disabled={draft.trim() === ''}>
          {t('gatewayKeySave')}
        </button>
        <button type="button" className="wide-button" disabled={!saved} onClick={onClear}>
          {t('gatewayKeyClear')}
        </button>
      </div>
      <p className="gateway-key-status" role="status">
        {failed ? t('gatewayKeySaveFailed') : saved ? t('gatewayKeySaved') : t('gatewayKeyNotSaved')}
      </p>
    </form>
  );
}
