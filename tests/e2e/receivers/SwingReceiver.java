// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import javax.swing.JFrame;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.SwingUtilities;

// A Swing text area driven over stdin: "dump" prints its text as UTF-8 hex, "clear" empties it.
public class SwingReceiver {
    public static void main(String[] args) throws Exception {
        JTextArea[] area = new JTextArea[1];
        SwingUtilities.invokeAndWait(() -> {
            JFrame frame = new JFrame("swing receiver");
            area[0] = new JTextArea(20, 60);
            frame.add(new JScrollPane(area[0]));
            frame.pack();
            frame.setVisible(true);
            area[0].requestFocusInWindow();
        });
        System.out.println("ready");
        System.out.flush();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String line; (line = in.readLine()) != null;) {
            if (line.equals("dump")) {
                String[] text = new String[1];
                SwingUtilities.invokeAndWait(() -> text[0] = area[0].getText());
                StringBuilder hex = new StringBuilder();
                for (byte b : text[0].getBytes(StandardCharsets.UTF_8))
                    hex.append(String.format("%02x", b));
                System.out.println("text " + hex);
                System.out.flush();
            } else if (line.equals("clear")) {
                SwingUtilities.invokeAndWait(() -> {
                    area[0].setText("");
                    area[0].requestFocusInWindow();
                });
                System.out.println("cleared");
                System.out.flush();
            }
        }
        System.exit(0);
    }
}
