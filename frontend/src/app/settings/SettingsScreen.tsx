import { Languages, Moon, Sun } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useFrame, useFrameStore } from '../frame_store';
import { SoftwareUpdateCard } from '../update/SoftwareUpdateCard';
import { GatewayKeyCard } from './GatewayKeyCard';
import { toggleDark } from './theme';
import './SettingsScreen.css';

const LANGUAGES = [
  { value: 'zh', label: '中文' },
  { value: 'en', label: 'English' },
];

export default function SettingsScreen() {
  const { t, i18n } = useTranslation();
  const frame = useFrameStore();
  const dark = useFrame((state) => state.dark);
  const onToggleDark = () => frame.setState({ dark: toggleDark(dark) });
  const current = i18n.language ?? '';
  return (
    <section className="settings-screen">
      <h1 className="screen-title">{t('settingsTitle')}</h1>
      <p className="screen-desc">{t('settingsDesc')}</p>
      <div className="settings-cards">
        <div className="card">
          <h2 className="card-heading">
            <Languages size={18} aria-hidden />
            {t('languageSetting')}
          </h2>
          <div className="segmented" role="group" aria-label={t('languageSetting')}>
            {LANGUAGES.map((language) => (
              <button
                key={language.value}
                type="button"
                className={current.startsWith(language.value) ? 'selected' : ''}
                aria-pressed={current.startsWith(language.value)}
                onClick={() => void i18n.changeLanguage(language.value)}
              >
                {language.label}
              </button>
            ))}
          </div>
        </div>
        <div className="card">
          <h2 className="card-heading">
            {dark ? <Moon size={18} aria-hidden /> : <Sun size={18} aria-hidden />}
            {t('appearanceSetting')}
          </h2>
          <button type="button" className="wide-button" onClick={onToggleDark}>
            {dark ? <Moon size={16} aria-hidden /> : <Sun size={16} aria-hidden />}
            {dark ? t('darkModeEnabled') : t('lightModeEnabled')}
          </button>
        </div>
        <GatewayKeyCard />
        <SoftwareUpdateCard />
      </div>
    </section>
  );
}
