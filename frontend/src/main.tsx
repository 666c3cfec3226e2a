import { createRoot } from 'react-dom/client';
import { App } from './app/frame/App';
import { setUpTranslation } from './app/translation/i18n';
import './app/styles.css';

// The language, and with it the one table in use, is ready before the frame's first render.
void setUpTranslation().then(() => {
  const root = document.getElementById('root');
  if (root) createRoot(root).render(<App />);
});
