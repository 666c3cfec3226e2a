import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useEnglish } from '../../test_support/translation';
import { CookieField } from './CookieField';

beforeAll(useEnglish);
afterEach(cleanup);

// The field as both cookie panels (trends, video) hold it: its value in the
// panel's state, a file's failure handed up.
function renderField(initial = '') {
  const onFileError = vi.fn();
  function Panel() {
    const [value, setValue] = useState(initial);
    return <CookieField label="Weibo" placeholder="" value={value} onChange={setValue} onFileError={onFileError} />;
  }
  render(<Panel />);
  return { field: screen.getByRole('textbox', { name: 'Weibo' }) as HTMLTextAreaElement, onFileError };
}

function cookieFile(text: string): File {
  return new File([text], 'cookies.txt', { type: 'text/plain' });
}

const netscapeLine = '.weibo.com\tTRUE\t/\tFALSE\t0\tSUB\tx1\n';

describe('CookieField', () => {
  it.each([
    {
      label: 'a pasted cookie editor export becomes header text',
      enter: (field: HTMLElement) => fireEvent.paste(field, { clipboardData: { getData: () => '[{"name":"a","value":"1"},{"name":"b","value":"2"}]' } }),
      want: 'a=1; b=2',
    },
    {
      label: 'a chosen cookie file becomes header text',
      enter: () => fireEvent.change(screen.getByLabelText('Weibo Import file'), { target: { files: [cookieFile(netscapeLine)] } }),
      want: 'SUB=x1',
    },
    {
      label: 'a dropped cookie file becomes header text',
      enter: (field: HTMLElement) => fireEvent.drop(field, { dataTransfer: { files: [cookieFile(netscapeLine)] } }),
      want: 'SUB=x1',
    },
    {
      label: 'typed text stays as typed',
      enter: (field: HTMLElement) => fireEvent.change(field, { target: { value: 'cookie: a=b ' } }),
      want: 'cookie: a=b ',
    },
  ])('$label', async ({ enter, want }) => {
    const { field } = renderField();
    enter(field);
    await waitFor(() => expect(field.value).toBe(want));
  });

  it('leaves a pasted header to the browser', () => {
    const { field } = renderField('old');
    const notPrevented = fireEvent.paste(field, { clipboardData: { getData: () => 'a=1; b=2' } });
    expect([notPrevented, field.value]).toEqual([true, 'old']);
  });

  it('hands a file it cannot read up and keeps the value', async () => {
    const { field, onFileError } = renderField('old');
    const broken = cookieFile('');
    const failure = new Error('cannot read');
    broken.text = () => Promise.reject(failure);
    fireEvent.change(screen.getByLabelText('Weibo Import file'), { target: { files: [broken] } });
    await waitFor(() => expect(onFileError).toHaveBeenCalledWith(failure));
    expect(field.value).toBe('old');
  });
});
