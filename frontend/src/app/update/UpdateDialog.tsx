import { CircleAlert, Download, RefreshCw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useFrame, useFrameStore } from '../frame_store';
import { startUpdateInstall } from './update_actions';
import { exitApplication } from './api';
import './update.css';

// The offer of a newer release, over everything else. It has no close
// button and the backdrop does not close it: a forced release leaves only
// installing or quitting.
export function UpdateDialog() {
  const { t } = useTranslation();
  const frame = useFrameStore();
  const info = useFrame((state) => state.updateInfo);
  const installing = useFrame((state) => state.installingUpdate);
  const message = useFrame((state) => state.updateMessage);
  const progress = useFrame((state) => state.updateProgress);
  if (!info?.available) return null;
  const { force, update } = info;
  const latest = info.latestVersion || update?.version || '';
  // Release notes are the feed's text and are shown as text, never as markup.
  const notes = info.notes || update?.body || '';
  const status = progress || message || (update ? '' : t('updatePackageNotReady'));
  return (
    <div className="update-layer">
      <div className={`update-dialog${force ? ' forced' : ''}`} role="dialog" aria-modal="true" aria-labelledby="update-title">
        <div className="update-heading">
          <span className="update-icon">{force ? <CircleAlert size={22} aria-hidden /> : <Download size={22} aria-hidden />}</span>
          <h2 id="update-title">{force ? t('forceUpdateTitle') : t('updateAvailableTitle')}</h2>
        </div>
        <p className="update-version-line">{t('updateVersionLine', { current: info.currentVersion, latest })}</p>
        {notes && <div className="update-notes">{notes}</div>}
        {force && <p className="update-force-desc">{t('forceUpdateDesc')}</p>}
        {status && <p className="update-status">{status}</p>}
        <div className="update-buttons">
          {force ? (
            <button type="button" className="update-secondary" disabled={installing} onClick={() => void exitApplication()}>
              {t('exitApp')}
            </button>
          ) : (
            <button
              type="button"
              className="update-secondary"
              disabled={installing}
              onClick={() => frame.setState({ updateInfo: null })}
            >
              {t('updateLater')}
            </button>
          )}
          <button
            type="button"
            className="update-primary"
            disabled={installing || !update}
            onClick={() => void startUpdateInstall(frame)}
          >
            {installing && <RefreshCw size={16} className="update-spinning" aria-hidden />}
            {t('installUpdate')}
          </button>
        </div>
      </div>
    </div>
  );
}
