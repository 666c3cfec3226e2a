import { Download, RefreshCw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useFrame, useFrameStore } from '../frame_store';
import { runUpdateCheck, startUpdateInstall } from './update_actions';
import './update.css';

// The settings screen's last card: a check by hand, and the install of a
// release that a check found.
export function SoftwareUpdateCard() {
  const { t } = useTranslation();
  const frame = useFrameStore();
  const info = useFrame((state) => state.updateInfo);
  const checking = useFrame((state) => state.checkingUpdate);
  const installing = useFrame((state) => state.installingUpdate);
  const message = useFrame((state) => state.updateMessage);
  const offered = info?.available === true;
  const version = info?.latestVersion || info?.update?.version || '';
  return (
    <div className="card software-update-card">
      <div className="software-update-text">
        <h2 className="card-heading">
          <Download size={18} aria-hidden />
          {t('softwareUpdate')}
        </h2>
        <p className="software-update-desc">{offered ? t('updateAvailableDesc', { version }) : t('softwareUpdateDesc')}</p>
        {message && <p className="update-status">{message}</p>}
      </div>
      <div className="software-update-buttons">
        <button
          type="button"
          className="update-secondary"
          disabled={checking || installing}
          onClick={() => void runUpdateCheck(frame, { silent: false })}
        >
          <RefreshCw size={16} className={checking ? 'update-spinning' : undefined} aria-hidden />
          {t('checkForUpdates')}
        </button>
        {offered && (
          <button
            type="button"
            className="update-primary"
            disabled={installing || !info.update}
            onClick={() => void startUpdateInstall(frame)}
          >
            {installing && <RefreshCw size={16} className="update-spinning" aria-hidden />}
            {t('installUpdate')}
          </button>
        )}
      </div>
    </div>
  );
}
