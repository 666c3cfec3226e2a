import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { beginStartUp } from './app/start_up';
import { setUpTranslation } from './app/translation/i18n';
import './app/styles.css';

// The bridge work of start-up runs while the language, and with it the one
// table in use, gets ready before the frame's first render.
const startUp = beginStartUp();
void setUpTranslation().then(() => {
  const root = document.getElementById('root');
  if (root) createRoot(root).render(<App startUp={startUp} />);
});
